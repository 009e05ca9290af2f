// The stand-in host behind HostControl: its registry, timer, log and modules, and the interface it
// gives plugins. Each job is a file of its own: host.cpp (commands as the game hands them on),
// registry.h, timer.cpp, log.cpp, modules.cpp, exports.cpp.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log.h"
#include "registry.h"
#include "standin/control.h"
#include "timer.h"

namespace standin {

class HostImpl final : public ArkApi::ICommands, public ArkApi::IApiUtils {
 public:
  HostImpl();

  void Configure(const HostOptions& options);
  const HostOptions& Options() const { return options_; }

  // ICommands, in the host's table order
  void AddChatCommand(const FString& command, const ChatCommandHandler& callback) override;
  void AddConsoleCommand(const FString& command, const ConsoleCommandHandler& callback) override;
  void AddRconCommand(const FString& command, const RconCommandHandler& callback) override;
  void AddOnTickCallback(const FString& id, const TickHandler& callback) override;
  void AddOnTimerCallback(const FString& id, const TimerHandler& callback) override;
  void AddOnChatMessageCallback(const FString& id, const ChatMessageHandler& callback) override;
  bool RemoveChatCommand(const FString& command) override;
  bool RemoveConsoleCommand(const FString& command) override;
  bool RemoveRconCommand(const FString& command) override;
  bool RemoveOnTickCallback(const FString& id) override;
  bool RemoveOnTimerCallback(const FString& id) override;
  bool RemoveOnChatMessageCallback(const FString& id) override;

  // IApiUtils. The simulated game has no game mode or cheat manager of its own.
  UWorld* GetWorld() const override;
  AShooterGameMode* GetShooterGameMode() const override;
  ArkApi::ServerStatus GetStatus() const override;
  UShooterCheatManager* GetCheatManager() const override;

  // The game's side: lines typed and sent, and game time (timer.cpp).
  bool Chat(AShooterPlayerController* player, std::string_view line);
  bool Console(AShooterPlayerController* player, std::string_view line);
  bool Rcon(std::string_view line, int32_t id);
  const std::vector<std::string>& RconAnswers() const { return rcon_answers_; }
  void DelayExecute(const std::function<void()>& function, int delay);
  void Advance(int seconds);
  int64_t Now() const { return now_; }
  size_t PendingDelayedRuns() const { return delayed_.Pending(); }

  // Modules and what they own (modules.cpp).
  bool LoadModule(const std::string& name, const std::string& path, std::string* error);
  bool UnloadModule(const std::string& name);
  bool IsLoaded(const std::string& name) const;
  std::vector<std::string> LoadedModules() const;
  void EndProcess();
  // Each entry of the host's and the game's interface says what was called, `what` followed by
  // `more` ("the host's ", "RemoveChatCommand"): while the process exits, any call is a violation.
  void Called(std::string_view what, std::string_view more = {}) const {
    if (ending_) CalledWhileEnding(what, more);
  }
  static bool Ending() { return ending_; }
  // The real host would crash or corrupt here; the stand-in says so and fails the run.
  void Violation(const std::string& text);
  const std::vector<std::string>& Violations() const { return violations_; }
  void ClearViolations() { violations_.clear(); }

  const Registry& Registered() const { return registry_; }
  const std::vector<HostCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  HostLog& Log() { return log_; }
  const std::vector<LogLine>& LogLines() const { return log_lines_; }
  void ClearLog() { log_lines_.clear(); }

  void HideMember(const std::string& name) { hidden_.insert(name); }
  void ShowAllMembers() { hidden_.clear(); }
  bool IsHidden(std::string_view name) const;
  void NoteUnknownMember(const std::string& name) { unknown_members_.insert(name); }
  std::vector<std::string> UnknownMembers() const;

  void SetEventPrinter(std::function<void(const std::string&)> printer);
  void Print(const std::string& line) const;

  void Reset();

 private:
  void Record(std::string op, std::string name, bool found = true);

  template <typename Handler>
  void Add(Registrations<Handler>& list, const char* op, const FString& name,
           const Handler& callback) {
    Called("the host's ", op);
    const std::string text = ToUtf8(name);
    Record(op, text);
    list.Add(++serial_, text, callback, current_module_);
  }

  template <typename Handler>
  bool Remove(Registrations<Handler>& list, const char* op, const FString& name) {
    Called("the host's ", op);
    const std::string text = ToUtf8(name);
    const bool found = list.RemoveFirst(text);
    Record(op, text, found);
    return found;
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
  void ForgetIfDone(uint64_t instance);
  void ReportWhatIsLeftBy(uint64_t instance);
  // What a module left with the host when the process ended: taken out unreported, and never
  // called or destroyed.
  void LetGoOf(uint64_t instance);
  void CalledWhileEnding(std::string_view what, std::string_view more) const;

  struct LoadedModule {
    std::string name;
    void* handle;
  };

  HostOptions options_;
  uint64_t current_module_ = 0;
  std::vector<LogLine> log_lines_;
  HostLog log_;
  std::vector<HostCall> calls_;
  std::vector<std::string> violations_;
  std::set<std::string, std::less<>> hidden_;
  std::function<void(const std::string&)> printer_;
  int64_t now_ = 0;
  uint64_t serial_ = 0;

  Registry registry_;
  std::vector<std::string> rcon_answers_;  // to the latest RCON command
  DelayedRuns delayed_;
  // Names GetAddress or GetBitField did not know, which the host's table keeps at offset 0.
  std::set<std::string, std::less<>> unknown_members_;

  // True while EndProcess ends the modules: the process's own state, which every game function
  // reads before anything else.
  static inline bool ending_ = false;
  uint64_t last_instance_ = 0;
  std::map<uint64_t, LoadedModule> loaded_;
  std::map<uint64_t, std::string> unloaded_;  // instance: name
};

}  // namespace standin
