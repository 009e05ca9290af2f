// The stand-in host: command registry, timer, log sinks, plugin modules and member lookup.
#include <algorithm>
#include <mutex>
#include <set>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "members.h"
#include "module_loader.h"
#include "standin/control.h"
#include "utf.h"

namespace standin {
namespace {

// Keeps every line the sinks got, as spdlog's test sink does.
class RecordingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit RecordingSink(std::vector<LogLine>& lines) : lines_(lines) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string line(formatted.data(), formatted.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()),
                      static_cast<int>(msg.level),
                      std::string(msg.payload.data(), msg.payload.size()), std::move(line)});
  }
  void flush_() override {}

 private:
  std::vector<LogLine>& lines_;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string FirstWord(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const size_t end = line.find(' ', start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string NameOf(const FString& name) { return ToUtf8(name); }

}  // namespace

template <typename Handler>
struct Registered {
  uint64_t serial;
  std::string name;
  Handler handler;
  std::string owner;  // the module that registered it; empty for code linked into the host
};

struct DelayedRun {
  uint64_t serial;
  int64_t due;
  std::function<void()> handler;
  std::string owner;
};

class HostImpl final : public ArkApi::ICommands, public ArkApi::IApiUtils {
 public:
  HostImpl() { Configure({}); }

  void Configure(const HostOptions& options) {
    options_ = options;
    sinks_.clear();
    sinks_.push_back(std::make_shared<RecordingSink>(log_lines_));
    if (options.console_log) sinks_.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    if (!options.log_file.empty()) {
      sinks_.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(options.log_file));
    }
    logger_ = std::make_shared<spdlog::logger>("ArkApi", sinks_.begin(), sinks_.end());
    UseHostPattern();
    logger_->flush_on(spdlog::level::info);
  }

  // ICommands
  void AddChatCommand(const FString& command, const ChatCommandHandler& callback) override {
    Record("AddChatCommand", NameOf(command));
    chat_.push_back({++serial_, NameOf(command), callback, current_module_});
  }
  void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) override {
    Record("AddConsoleCommand", NameOf(command));
    console_.push_back({++serial_, NameOf(command), callback, current_module_});
  }
  void AddRconCommand(const FString& command, const ConsoleCommandHandler& callback) override {
    Record("AddRconCommand", NameOf(command));
    rcon_.push_back({++serial_, NameOf(command), callback, current_module_});
  }
  void AddOnTimerCallback(const FString& id, const TimerHandler& callback) override {
    Record("AddOnTimerCallback", NameOf(id));
    timers_.push_back({++serial_, NameOf(id), callback, current_module_});
  }
  bool RemoveChatCommand(const FString& command) override {
    return RemoveFirst(chat_, "RemoveChatCommand", NameOf(command));
  }
  bool RemoveConsoleCommand(const FString& command) override {
    return RemoveFirst(console_, "RemoveConsoleCommand", NameOf(command));
  }
  bool RemoveRconCommand(const FString& command) override {
    return RemoveFirst(rcon_, "RemoveRconCommand", NameOf(command));
  }
  bool RemoveOnTimerCallback(const FString& id) override {
    return RemoveFirst(timers_, "RemoveOnTimerCallback", NameOf(id));
  }

  // IApiUtils
  bool IsServerReady() const override { return true; }
  UWorld* GetWorld() const override { return world().GameWorld(); }

  void DelayExecute(const std::function<void()>& function, int delay) {
    Record("DelayExecute", std::to_string(delay));
    delayed_.push_back({++serial_, now_ + std::max(delay, 0), function, current_module_});
  }

  bool Chat(AShooterPlayerController* player, std::string_view line) {
    auto* entry = Match(chat_, line);
    if (entry == nullptr) {
      Print("[chat] " + (player ? player->Id : std::string("?")) + ": " + std::string(line));
      return false;
    }
    FString message{};
    AssignString(message, line);
    auto handler = entry->handler;
    RunAs(entry->owner, [&] { handler(player, &message, EChatSendMode::GlobalChat); });
    FreeString(message);
    return true;
  }

  bool Console(AShooterPlayerController* player, std::string_view line) {
    auto* entry = Match(console_, line);
    if (entry == nullptr) return false;
    FString command{};
    AssignString(command, line);
    auto handler = entry->handler;
    RunAs(entry->owner, [&] { handler(player, &command, false); });
    FreeString(command);
    return true;
  }

  void Advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      ++now_;
      world().FinishRepairs(now_);
      std::vector<DelayedRun> due;
      for (auto it = delayed_.begin(); it != delayed_.end();) {
        if (it->due <= now_) {
          due.push_back(std::move(*it));
          it = delayed_.erase(it);
        } else {
          ++it;
        }
      }
      for (auto& run : due) RunAs(run.owner, run.handler);
      const auto snapshot = timers_;
      for (const auto& timer : snapshot) {
        const bool still_there = std::any_of(timers_.begin(), timers_.end(), [&](const auto& t) {
          return t.serial == timer.serial;
        });
        if (still_there) RunAs(timer.owner, timer.handler);
      }
    }
  }

  bool LoadModule(const std::string& name, const std::string& path, std::string* error) {
    if (modules_.count(name) != 0) {
      if (error) *error = "already loaded";
      return false;
    }
    std::string previous = std::exchange(current_module_, name);
    std::string reason;
    void* handle = OpenModule(path, &reason);
    current_module_ = previous;
    if (handle == nullptr) {
      if (error) *error = reason;
      AbandonWhatIsLeftBy(name);
      return false;
    }
    modules_[name] = handle;
    return true;
  }

  bool UnloadModule(const std::string& name) {
    auto it = modules_.find(name);
    if (it == modules_.end()) return false;
    DropPendingRunsOf(name);
    // A plugin's pattern sits in the shared sinks as a formatter the plugin made. Where spdlog is
    // compiled into each module (Windows) that code leaves with the module, so the sinks get the
    // host's own formatter back while the plugin's can still be destroyed.
    UseHostPattern();
    std::string previous = std::exchange(current_module_, name);
    CloseModule(it->second);
    current_module_ = previous;
    modules_.erase(it);
    AbandonWhatIsLeftBy(name);
    return true;
  }

  bool IsLoaded(const std::string& name) const { return modules_.count(name) != 0; }
  std::vector<std::string> LoadedModules() const {
    std::vector<std::string> names;
    for (const auto& [name, handle] : modules_) names.push_back(name);
    return names;
  }

  template <typename Handler>
  static std::vector<std::string> Names(const std::vector<Registered<Handler>>& list) {
    std::vector<std::string> names;
    for (const auto& entry : list) names.push_back(entry.name);
    return names;
  }

  void Reset() {
    chat_.clear();
    console_.clear();
    rcon_.clear();
    timers_.clear();
    delayed_.clear();
    calls_.clear();
    log_lines_.clear();
    hidden_.clear();
    printer_ = nullptr;
    now_ = 0;
  }

  void Log(int level, std::string_view text) {
    logger_->log(static_cast<spdlog::level::level_enum>(level), text);
  }

  void Print(const std::string& line) const {
    if (printer_) printer_(line);
  }

  HostOptions options_;
  std::vector<spdlog::sink_ptr> sinks_;
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<LogLine> log_lines_;
  std::vector<HostCall> calls_;
  std::set<std::string, std::less<>> hidden_;
  std::function<void(const std::string&)> printer_;
  int64_t now_ = 0;

  std::vector<Registered<ChatCommandHandler>> chat_;
  std::vector<Registered<ConsoleCommandHandler>> console_;
  std::vector<Registered<ConsoleCommandHandler>> rcon_;
  std::vector<Registered<TimerHandler>> timers_;
  std::vector<DelayedRun> delayed_;

 private:
  void Record(std::string op, std::string name, bool found = true) {
    calls_.push_back({std::move(op), std::move(name), found});
  }

  template <typename Handler>
  bool RemoveFirst(std::vector<Registered<Handler>>& list, const char* op,
                   const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& entry) { return Lower(entry.name) == Lower(name); });
    const bool found = it != list.end();
    if (found) list.erase(it);
    Record(op, name, found);
    return found;
  }

  template <typename Handler>
  Registered<Handler>* Match(std::vector<Registered<Handler>>& list, std::string_view line) {
    const std::string word = Lower(FirstWord(line));
    for (auto& entry : list) {
      if (Lower(entry.name) == word) return &entry;
    }
    return nullptr;
  }

  template <typename F>
  void RunAs(const std::string& owner, F&& function) {
    // A callback's own registrations and delayed runs belong to the module it came from.
    std::string previous = std::exchange(current_module_, owner);
    try {
      function();
    } catch (...) {
      current_module_ = previous;
      throw;
    }
    current_module_ = previous;
  }

  void UseHostPattern() {
    for (auto& sink : sinks_) {
      sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
          "%D %R [%n][%l] %v", spdlog::pattern_time_type::local));
    }
  }

  // Pending runs are dropped while the module's code is still mapped: destroying a handler
  // runs code of the module that made it.
  void DropPendingRunsOf(const std::string& owner) {
    const auto before = delayed_.size();
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](const DelayedRun& run) { return run.owner == owner; }),
                   delayed_.end());
    if (delayed_.size() != before) {
      Log(spdlog::level::debug, "Dropped " + std::to_string(before - delayed_.size()) +
                                    " pending delayed run(s) of " + owner);
    }
  }

  // What a module left registered once its code is gone can neither run nor be destroyed: its
  // handlers are moved (a plain copy of their storage) to a place that is never freed.
  void AbandonWhatIsLeftBy(const std::string& owner) {
    static auto* abandoned = new std::vector<void*>;
    size_t left = 0;
    auto abandon = [&](auto& list) {
      for (auto& entry : list) {
        if (entry.owner != owner) continue;
        using Handler = std::decay_t<decltype(entry.handler)>;
        abandoned->push_back(new Handler(std::move(entry.handler)));
        ++left;
      }
      // Only emptied handlers are destroyed from here on.
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const auto& entry) { return entry.owner == owner; }),
                 list.end());
    };
    abandon(chat_);
    abandon(console_);
    abandon(rcon_);
    abandon(timers_);
    abandon(delayed_);
    if (left > 0) {
      Log(spdlog::level::warn,
          "Plugin " + owner + " left " + std::to_string(left) + " registration(s) behind");
    }
  }

  std::string current_module_;
  uint64_t serial_ = 0;
  std::map<std::string, void*> modules_;
};

Host::Host() : impl_(std::make_unique<HostImpl>()) {}
Host::~Host() = default;

void Host::Configure(const HostOptions& options) { impl_->Configure(options); }
const HostOptions& Host::Options() const { return impl_->options_; }
bool Host::LoadModule(const std::string& name, const std::string& path, std::string* error) {
  return impl_->LoadModule(name, path, error);
}
bool Host::UnloadModule(const std::string& name) { return impl_->UnloadModule(name); }
bool Host::IsLoaded(const std::string& name) const { return impl_->IsLoaded(name); }
std::vector<std::string> Host::LoadedModules() const { return impl_->LoadedModules(); }
bool Host::Chat(AShooterPlayerController* player, std::string_view line) {
  return impl_->Chat(player, line);
}
bool Host::Console(AShooterPlayerController* player, std::string_view line) {
  return impl_->Console(player, line);
}
void Host::Advance(int seconds) { impl_->Advance(seconds); }
int64_t Host::Now() const { return impl_->now_; }
const std::vector<HostCall>& Host::Calls() const { return impl_->calls_; }
void Host::ClearCalls() { impl_->calls_.clear(); }
std::vector<std::string> Host::ChatCommands() const { return HostImpl::Names(impl_->chat_); }
std::vector<std::string> Host::ConsoleCommands() const { return HostImpl::Names(impl_->console_); }
std::vector<std::string> Host::TimerCallbacks() const { return HostImpl::Names(impl_->timers_); }
size_t Host::PendingDelayedRuns() const { return impl_->delayed_.size(); }
const std::vector<LogLine>& Host::LogLines() const { return impl_->log_lines_; }
void Host::ClearLog() { impl_->log_lines_.clear(); }
void Host::Log(int level, std::string_view text) { impl_->Log(level, text); }
void Host::HideMember(const std::string& name) { impl_->hidden_.insert(name); }
void Host::ShowAllMembers() { impl_->hidden_.clear(); }
bool Host::IsHidden(std::string_view name) const {
  return !impl_->hidden_.empty() && impl_->hidden_.count(name) != 0;
}
void Host::SetEventPrinter(std::function<void(const std::string&)> printer) {
  impl_->printer_ = std::move(printer);
}
void Host::Print(const std::string& line) const { impl_->Print(line); }
void Host::Reset() { impl_->Reset(); }

Host& host() {
  static Host* instance = new Host;
  return *instance;
}

}  // namespace standin

// ---- The host's interface, as a plugin imports it ---------------------------------------------

namespace ArkApi {

ICommands& GetCommands() { return standin::host().Impl(); }
IApiUtils& GetApiUtils() { return standin::host().Impl(); }

namespace Tools {
std::string GetCurrentDir() { return standin::host().Options().current_dir; }
FCharString Utf8Decode(std::string_view text) { return standin::Utf8ToWide(text); }
}  // namespace Tools

}  // namespace ArkApi

namespace API {

Timer& Timer::Get() {
  static Timer instance;
  return instance;
}

void Timer::DelayExecuteInternal(const std::function<void()>& function, int delay) {
  standin::host().Impl().DelayExecute(function, delay);
}

}  // namespace API

void* GetAddress(std::string_view name) { return standin::LookupFunction(name); }
void* GetAddress(const void* object, std::string_view name) {
  return standin::LookupField(object, name);
}
BitField GetBitField(const void* object, std::string_view name) {
  return standin::LookupBitField(object, name);
}
std::vector<spdlog::sink_ptr>& GetLogSinks() { return standin::host().Impl().sinks_; }
