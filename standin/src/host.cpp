// The stand-in host: command registry, timer, log sinks, plugin modules and member lookup.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>

#include "members.h"
#include "module_loader.h"
#include "standin/control.h"
#include "utf.h"

namespace standin {
namespace {

constexpr const char* kHostPattern = "%D %R [%n][%l] %v";

// Parks an object whose code may be gone: it is never destroyed. Moving a std::function or a
// unique_ptr copies its storage without running the code of the module that made it.
template <typename T>
void Abandon(T&& object) {
  static auto* abandoned = new std::vector<void*>;
  abandoned->push_back(new std::decay_t<T>(std::forward<T>(object)));
}

// A sink of the host's shared list. It knows who made its formatter: its own code when asked
// for a pattern, or the module whose code handed it a formatter object.
class HostSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit HostSink(const uint64_t& current_module) : current_module_(current_module) {
    set_pattern_(kHostPattern);
  }

  uint64_t FormatterOwner() {
    std::lock_guard<std::mutex> lock(mutex_);
    return formatter_owner_;
  }

  // For a formatter whose module is gone: it is parked, never destroyed, and the sink formats
  // with the host's own again so that the report of it can still be written.
  void AbandonFormatter() {
    std::lock_guard<std::mutex> lock(mutex_);
    Abandon(std::move(formatter_));
    formatter_ = std::make_unique<spdlog::pattern_formatter>(kHostPattern);
    formatter_owner_ = 0;
  }

 protected:
  void set_pattern_(const std::string& pattern) override {
    formatter_ = std::make_unique<spdlog::pattern_formatter>(pattern);
    formatter_owner_ = 0;
  }
  void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
    formatter_ = std::move(formatter);
    formatter_owner_ = current_module_;
  }

  std::string Format(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    return std::string(formatted.data(), formatted.size());
  }

 private:
  const uint64_t& current_module_;
  uint64_t formatter_owner_ = 0;  // 0: the host
};

// Keeps every line the sinks got, as spdlog's test sink does.
class RecordingSink final : public HostSink {
 public:
  RecordingSink(const uint64_t& current_module, std::vector<LogLine>& lines)
      : HostSink(current_module), lines_(lines) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string line = Format(msg);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()),
                      static_cast<int>(msg.level),
                      std::string(msg.payload.data(), msg.payload.size()), std::move(line)});
  }
  void flush_() override {}

 private:
  std::vector<LogLine>& lines_;
};

// Writes the lines to the console or appends them to a file.
class StreamSink final : public HostSink {
 public:
  StreamSink(const uint64_t& current_module, const std::string& file)
      : HostSink(current_module), stream_(file.empty() ? stdout : std::fopen(file.c_str(), "ab")) {
    if (stream_ == nullptr) throw std::runtime_error("cannot open the log file " + file);
    owned_ = !file.empty();
  }
  ~StreamSink() override {
    if (owned_) std::fclose(stream_);
  }
  StreamSink(const StreamSink&) = delete;
  StreamSink& operator=(const StreamSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string line = Format(msg);
    std::fwrite(line.data(), 1, line.size(), stream_);
  }
  void flush_() override { std::fflush(stream_); }

 private:
  std::FILE* stream_;
  bool owned_ = false;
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

// Owners are module instances, so that a module loaded again under its name owns nothing of
// its earlier load; 0 is code linked into the host.
template <typename Handler>
struct Registered {
  uint64_t serial;
  std::string name;
  Handler handler;
  uint64_t owner;
};

struct DelayedRun {
  uint64_t serial;
  int64_t due;
  std::function<void()> handler;
  uint64_t owner;
};

struct LoadedModule {
  std::string name;
  void* handle;
};

class HostImpl final : public ArkApi::ICommands, public ArkApi::IApiUtils {
 public:
  HostImpl() { Configure({}); }

  void Configure(const HostOptions& options) {
    options_ = options;
    sinks_.clear();
    host_sinks_.clear();
    host_sinks_.push_back(std::make_shared<RecordingSink>(current_module_, log_lines_));
    if (options.console_log)
      host_sinks_.push_back(std::make_shared<StreamSink>(current_module_, ""));
    if (!options.log_file.empty()) {
      host_sinks_.push_back(std::make_shared<StreamSink>(current_module_, options.log_file));
    }
    sinks_.assign(host_sinks_.begin(), host_sinks_.end());
    logger_ = std::make_shared<spdlog::logger>("ArkApi", sinks_.begin(), sinks_.end());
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
      for (auto& run : due) {
        if (IsGone(run.owner)) {
          Violation("a delayed run of unloaded module " + unloaded_[run.owner] +
                    " is due; the real host would call unloaded code");
          Abandon(std::move(run.handler));
        } else {
          RunAs(run.owner, run.handler);
        }
      }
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
    if (IsLoaded(name)) {
      if (error) *error = "already loaded";
      return false;
    }
    const uint64_t instance = ++last_instance_;
    std::string reason;
    void* handle = nullptr;
    RunAs(instance, [&] { handle = OpenModule(path, &reason); });
    if (handle == nullptr) {
      if (error) *error = reason;
      unloaded_[instance] = name;
      ReportWhatIsLeftBy(instance);
      return false;
    }
    loaded_[instance] = {name, handle};
    return true;
  }

  // Nothing is withdrawn for the module: what it leaves behind is reported, kept from running
  // and never destroyed, as its code is gone.
  bool UnloadModule(const std::string& name) {
    const auto it = std::find_if(loaded_.begin(), loaded_.end(),
                                 [&](const auto& entry) { return entry.second.name == name; });
    if (it == loaded_.end()) return false;
    const uint64_t instance = it->first;
    void* handle = it->second.handle;
    RunAs(instance, [&] { CloseModule(handle); });
    loaded_.erase(instance);
    unloaded_[instance] = name;
    ReportWhatIsLeftBy(instance);
    return true;
  }

  bool IsLoaded(const std::string& name) const {
    return std::any_of(loaded_.begin(), loaded_.end(),
                       [&](const auto& entry) { return entry.second.name == name; });
  }
  std::vector<std::string> LoadedModules() const {
    std::vector<std::string> names;
    for (const auto& [instance, module] : loaded_) names.push_back(module.name);
    std::sort(names.begin(), names.end());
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
    // Pending runs of unloaded modules hold code that is gone.
    for (auto& run : delayed_) {
      if (IsGone(run.owner)) Abandon(std::move(run.handler));
    }
    delayed_.clear();
    violations_.clear();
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
  std::vector<std::shared_ptr<HostSink>> host_sinks_;
  std::vector<spdlog::sink_ptr> sinks_;
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<LogLine> log_lines_;
  std::vector<HostCall> calls_;
  std::vector<std::string> violations_;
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
  void RunAs(uint64_t owner, F&& function) {
    // A callback's own registrations and delayed runs belong to the module it came from.
    const uint64_t previous = std::exchange(current_module_, owner);
    try {
      function();
    } catch (...) {
      current_module_ = previous;
      throw;
    }
    current_module_ = previous;
  }

  bool IsGone(uint64_t owner) const { return unloaded_.count(owner) != 0; }

  // The real host would crash or corrupt here; the stand-in says so and fails the run.
  void Violation(const std::string& text) {
    violations_.push_back(text);
    Log(spdlog::level::err, text);
  }

  void ReportWhatIsLeftBy(uint64_t instance) {
    const std::string& name = unloaded_[instance];
    const std::string unloaded = " of unloaded module " + name;
    auto report = [&](auto& list, const char* kind) {
      for (auto& entry : list) {
        if (entry.owner != instance) continue;
        Violation(std::string("a ") + kind + " \"" + entry.name + "\"" + unloaded +
                  " is left registered; the real host would call unloaded code");
        Abandon(std::move(entry.handler));
      }
      // Only emptied handlers are destroyed here.
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const auto& entry) { return entry.owner == instance; }),
                 list.end());
    };
    report(chat_, "chat command");
    report(console_, "console command");
    report(rcon_, "rcon command");
    report(timers_, "timer callback");
    // Its delayed runs stay pending, as with the real host, and are reported when due.
    for (auto& sink : host_sinks_) {
      if (sink->FormatterOwner() != instance) continue;
      sink->AbandonFormatter();
      Violation("a log formatter" + unloaded +
                " is left in a host sink; the real host would call unloaded code at its next line");
    }
  }

  uint64_t current_module_ = 0;
  uint64_t serial_ = 0;
  uint64_t last_instance_ = 0;
  std::map<uint64_t, LoadedModule> loaded_;
  std::map<uint64_t, std::string> unloaded_;  // instance: name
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
const std::vector<std::string>& Host::Violations() const { return impl_->violations_; }
void Host::ClearViolations() { impl_->violations_.clear(); }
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
