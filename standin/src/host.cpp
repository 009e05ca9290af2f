// The stand-in host: command registry, timer, plugin modules and member lookup.
#include <algorithm>
#include <new>
#include <set>
#include <stdexcept>

#include "abandon.h"
#include "log.h"
#include "members.h"
#include "module_loader.h"
#include "standin/control.h"
#include "utf.h"

namespace standin {
namespace {

// Frames of the game loop in one second of game time; tick callbacks run at each.
constexpr int kFramesPerSecond = 4;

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

// A line the host hands a handler: the record and its text on the game's allocator, freed as
// soon as the call returns (or throws), so that a pointer kept past the call reads freed memory.
class HandedLine {
 public:
  explicit HandedLine(std::string_view text)
      : record_(new (allocator().Malloc(sizeof(FString))) FString{}) {
    AssignString(*record_, text);
  }
  ~HandedLine() {
    FreeString(*record_);
    record_->~FString();
    allocator().Free(record_);
  }
  HandedLine(const HandedLine&) = delete;
  HandedLine& operator=(const HandedLine&) = delete;
  FString* Get() const { return record_; }

 private:
  FString* record_;
};

}  // namespace

// Owners are module instances, so that a module loaded again under its name owns nothing of
// its earlier load; 0 is code linked into the host.
// A handler is copied once, when it is registered, and from then on reached through a shared
// pointer: moving or destroying a std::function runs the code of the module that made it, which
// must never happen once that module is gone.
template <typename Handler>
struct Registered {
  uint64_t serial;
  std::string name;
  std::shared_ptr<const Handler> handler;
  uint64_t owner;
};

struct DelayedRun {
  uint64_t serial;
  int64_t due;
  std::shared_ptr<const std::function<void()>> handler;
  uint64_t owner;
};

struct LoadedModule {
  std::string name;
  void* handle;
};

class HostImpl final : public ArkApi::ICommands, public ArkApi::IApiUtils {
 public:
  HostImpl() : log_(current_module_, log_lines_) { Configure({}); }

  void Configure(const HostOptions& options) {
    options_ = options;
    log_.Configure(options);
  }

  // ICommands, in the host's table order
  void AddChatCommand(const FString& command, const ChatCommandHandler& callback) override {
    Add(chat_, "AddChatCommand", command, callback);
  }
  void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) override {
    Add(console_, "AddConsoleCommand", command, callback);
  }
  void AddRconCommand(const FString& command, const RconCommandHandler& callback) override {
    Add(rcon_, "AddRconCommand", command, callback);
  }
  void AddOnTickCallback(const FString& id, const TickHandler& callback) override {
    Add(ticks_, "AddOnTickCallback", id, callback);
  }
  void AddOnTimerCallback(const FString& id, const TimerHandler& callback) override {
    Add(timers_, "AddOnTimerCallback", id, callback);
  }
  void AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) override {
    Add(chat_messages_, "AddOnChatMessageCallback", id, callback);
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
  bool RemoveOnTickCallback(const FString& id) override {
    return RemoveFirst(ticks_, "RemoveOnTickCallback", NameOf(id));
  }
  bool RemoveOnTimerCallback(const FString& id) override {
    return RemoveFirst(timers_, "RemoveOnTimerCallback", NameOf(id));
  }
  bool RemoveOnChatMessageCallback(const FString& id) override {
    return RemoveFirst(chat_messages_, "RemoveOnChatMessageCallback", NameOf(id));
  }

  // IApiUtils. The simulated game has no game mode or cheat manager of its own.
  UWorld* GetWorld() const override { return world().GameWorld(); }
  AShooterGameMode* GetShooterGameMode() const override { return nullptr; }
  ArkApi::ServerStatus GetStatus() const override { return ArkApi::ServerStatus::Ready; }
  UShooterCheatManager* GetCheatManager() const override { return nullptr; }

  void DelayExecute(const std::function<void()>& function, int delay) {
    Record("DelayExecute", std::to_string(delay));
    delayed_.push_back({++serial_, now_ + std::max(delay, 0),
                        std::make_shared<const std::function<void()>>(function), current_module_});
  }

  // As the host's hook of the game's chat: the chat command that the line names, then every
  // chat-message callback, told whether a command took the line.
  bool Chat(AShooterPlayerController* player, std::string_view line) {
    bool taken = false;
    bool kept_back = false;
    {
      const HandedLine message(line);
      if (auto* entry = Match(chat_, line)) {
        auto handler = entry->handler;
        RunAs(entry->owner, [&] { (*handler)(player, message.Get(), EChatSendMode::GlobalChat); });
        taken = true;
      }
      ForEachStillThere(chat_messages_, [&](const auto& callback) {
        kept_back |=
            (*callback.handler)(player, message.Get(), EChatSendMode::GlobalChat, false, taken);
      });
    }
    if (!taken && !kept_back) {
      Print("[chat] " + (player ? player->Id : std::string("?")) + ": " + std::string(line));
    }
    return taken;
  }

  bool Console(AShooterPlayerController* player, std::string_view line) {
    auto* entry = Match(console_, line);
    if (entry == nullptr) return false;
    const HandedLine command(line);
    auto handler = entry->handler;
    RunAs(entry->owner, [&] { (*handler)(player, command.Get(), false); });
    return true;
  }

  bool Rcon(std::string_view line, int32_t id) {
    auto* entry = Match(rcon_, line);
    if (entry == nullptr) return false;
    RCONClientConnection connection;
    RCONPacket packet;
    packet.Id = id;
    packet.Type = 2;  // SERVERDATA_EXECCOMMAND
    packet.Length = static_cast<int32_t>(line.size()) + 10;
    struct FreedAfter {
      FString& body;
      ~FreedAfter() { FreeString(body); }
    } freed{packet.Body};
    AssignString(packet.Body, line);
    auto handler = entry->handler;
    rcon_answers_.clear();
    RunAs(entry->owner, [&] { (*handler)(&connection, &packet, world().GameWorld()); });
    for (const auto& [answer_id, text] : connection.Replies) {
      // The client matches an answer to its request by the id.
      if (answer_id != id) {
        Violation("an RCON answer went out with the id " + std::to_string(answer_id) +
                  " to the request " + std::to_string(id) + "; the client would not match it");
      }
      rcon_answers_.push_back(text);
    }
    return true;
  }

  // Game time, a frame at a time: repairs due, delayed runs due, then at each whole second the
  // timer callbacks.
  void Advance(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      if (!ticks_.empty()) {
        for (int frame = 0; frame < kFramesPerSecond; ++frame) {
          ForEachStillThere(ticks_, [](const auto& tick) {
            (*tick.handler)(1.0f / static_cast<float>(kFramesPerSecond));
          });
        }
      }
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
          RunAs(run.owner, *run.handler);
        }
      }
      for (const auto& run : due) {
        if (IsGone(run.owner)) ForgetIfDone(run.owner);
      }
      ForEachStillThere(timers_, [](const auto& timer) { (*timer.handler)(); });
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
      ForgetIfDone(instance);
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
    ForgetIfDone(instance);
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
    ticks_.clear();
    timers_.clear();
    chat_messages_.clear();
    rcon_answers_.clear();
    unknown_members_.clear();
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

  void Log(int level, std::string_view text) { log_.Write(level, text); }

  // The real host would crash or corrupt here; the stand-in says so and fails the run.
  void Violation(const std::string& text) {
    violations_.push_back(text);
    Log(kLogError, text);
  }

  void Print(const std::string& line) const {
    if (printer_) printer_(line);
  }

  HostOptions options_;
  uint64_t current_module_ = 0;
  std::vector<LogLine> log_lines_;
  HostLog log_;
  std::vector<HostCall> calls_;
  std::vector<std::string> violations_;
  std::set<std::string, std::less<>> hidden_;
  std::function<void(const std::string&)> printer_;
  int64_t now_ = 0;

  std::vector<Registered<ChatCommandHandler>> chat_;
  std::vector<Registered<ConsoleCommandHandler>> console_;
  std::vector<Registered<RconCommandHandler>> rcon_;
  std::vector<std::string> rcon_answers_;  // to the latest RCON command
  std::vector<Registered<TickHandler>> ticks_;
  std::vector<Registered<TimerHandler>> timers_;
  std::vector<Registered<ChatMessageHandler>> chat_messages_;
  std::vector<DelayedRun> delayed_;
  // Names GetAddress or GetBitField did not know, which the host's table keeps at offset 0.
  std::set<std::string, std::less<>> unknown_members_;

 private:
  void Record(std::string op, std::string name, bool found = true) {
    calls_.push_back({std::move(op), std::move(name), found});
  }

  template <typename Handler>
  void Add(std::vector<Registered<Handler>>& list, const char* op, const FString& name,
           const Handler& callback) {
    Record(op, NameOf(name));
    list.push_back(
        {++serial_, NameOf(name), std::make_shared<const Handler>(callback), current_module_});
  }

  // Runs each entry of the list as it stands now, as its module, skipping any that an earlier
  // one removed.
  template <typename Handler, typename Call>
  void ForEachStillThere(std::vector<Registered<Handler>>& list, Call call) {
    std::vector<Registered<Handler>> snapshot = list;
    for (const auto& entry : snapshot) {
      const bool still_there = std::any_of(list.begin(), list.end(),
                                           [&](const auto& e) { return e.serial == entry.serial; });
      if (still_there) RunAs(entry.owner, [&] { call(entry); });
    }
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
    // A callback's own registrations, delayed runs and log sinks belong to the module it came
    // from.
    const uint64_t previous = std::exchange(current_module_, owner);
    try {
      function();
    } catch (...) {
      log_.NoteNewSinks(owner);
      current_module_ = previous;
      throw;
    }
    log_.NoteNewSinks(owner);
    current_module_ = previous;
  }

  // 0 is the host's own code; any other owner not loaded now is a module that is gone.
  bool IsGone(uint64_t owner) const { return owner != 0 && loaded_.count(owner) == 0; }

  // An unloaded module's name is kept only while a run of it is pending: a long run of loads
  // stays flat.
  void ForgetIfDone(uint64_t instance) {
    if (std::none_of(delayed_.begin(), delayed_.end(),
                     [&](const DelayedRun& run) { return run.owner == instance; })) {
      unloaded_.erase(instance);
    }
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
    report(ticks_, "tick callback");
    report(timers_, "timer callback");
    report(chat_messages_, "chat-message callback");
    // Its delayed runs stay pending, as with the real host: reported now, and again when due.
    for (const auto& run : delayed_) {
      if (run.owner != instance) continue;
      Violation("a delayed run" + unloaded + " is pending for " + std::to_string(run.due - now_) +
                " s; the real host would call unloaded code when it is due");
    }

    for (int i = log_.ParkSinksOf(instance); i > 0; --i) {
      Violation("a log sink" + unloaded +
                " is left in the host's sink list; the real host would call unloaded code at the "
                "next line through it");
    }
    for (int i = log_.ParkFormattersOf(instance); i > 0; --i) {
      Violation("a log formatter" + unloaded +
                " is left in a host sink; the real host would call unloaded code at its next line");
    }
  }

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
bool Host::Rcon(std::string_view line, int32_t id) { return impl_->Rcon(line, id); }
const std::vector<std::string>& Host::RconAnswers() const { return impl_->rcon_answers_; }
void Host::Advance(int seconds) { impl_->Advance(seconds); }
int64_t Host::Now() const { return impl_->now_; }
const std::vector<HostCall>& Host::Calls() const { return impl_->calls_; }
void Host::ClearCalls() { impl_->calls_.clear(); }
std::vector<std::string> Host::ChatCommands() const { return HostImpl::Names(impl_->chat_); }
std::vector<std::string> Host::ConsoleCommands() const { return HostImpl::Names(impl_->console_); }
std::vector<std::string> Host::RconCommands() const { return HostImpl::Names(impl_->rcon_); }
std::vector<std::string> Host::TickCallbacks() const { return HostImpl::Names(impl_->ticks_); }
std::vector<std::string> Host::TimerCallbacks() const { return HostImpl::Names(impl_->timers_); }
std::vector<std::string> Host::ChatMessageCallbacks() const {
  return HostImpl::Names(impl_->chat_messages_);
}
size_t Host::PendingDelayedRuns() const { return impl_->delayed_.size(); }
const std::vector<std::string>& Host::Violations() const { return impl_->violations_; }
void Host::ClearViolations() { impl_->violations_.clear(); }
void Host::AddViolation(const std::string& text) { impl_->Violation(text); }
const std::vector<LogLine>& Host::LogLines() const { return impl_->log_lines_; }
void Host::ClearLog() { impl_->log_lines_.clear(); }
void Host::Log(int level, std::string_view text) { impl_->Log(level, text); }
void Host::HideMember(const std::string& name) { impl_->hidden_.insert(name); }
void Host::ShowAllMembers() { impl_->hidden_.clear(); }
void Host::NoteUnknownMember(const std::string& name) {
  if (impl_->unknown_members_.count(name) == 0) impl_->unknown_members_.insert(name);
}
std::vector<std::string> Host::UnknownMembers() const {
  return {impl_->unknown_members_.begin(), impl_->unknown_members_.end()};
}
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
FCharString Utf8Decode(const std::string& text) { return standin::Utf8ToWide(text); }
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

LPVOID GetAddress(const std::string& name) { return standin::LookupFunction(name); }
DWORD64 GetAddress(const void* base, const std::string& name) {
  return standin::LookupField(base, name);
}
BitField GetBitField(const void* base, const std::string& name) {
  return standin::LookupBitField(base, name);
}
BitField GetBitField(LPVOID base, const std::string& name) {
  return standin::LookupBitField(base, name);
}
std::vector<std::shared_ptr<spdlog::sinks::sink>>& GetLogSinks() {
  return standin::host().Impl().log_.Sinks();
}
