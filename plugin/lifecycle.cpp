// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#include "plugin/lifecycle.h"

#include <arkapi/api.h>

#include <optional>
#include <string>

#include "config/config.h"
#include "config/reload.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/restore.h"
#include "marking/toggle.h"
#include "repair/sweep.h"

namespace mendwell {
namespace {

constexpr const char* kReloadCommand = "Mendwell.Reload";
constexpr const char* kTimerId = "mendwell";
// Timer calls before the startup restore runs: the host calls the timer once a second, so this is
// the restore's delay in seconds.
constexpr int kRestoreDelay = 1;

// What this load has registered, so that unload and a failed load withdraw exactly that, and the
// little the callbacks remember between calls.
struct PluginState {
  bool console_command = false;
  std::optional<std::string> chat_command;  // the name it was registered under
  bool timer = false;
  // Counts down the timer calls to the startup restore; zero once it has run. The restore runs
  // from the timer callback, which unload withdraws, so that nothing of this module stays with
  // the host's timer as a pending delayed run would.
  int calls_until_restore = 0;
  std::string last_sweep_error;
  bool load_error_logged = false;
};

PluginState& State() {
  static PluginState state;
  return state;
}

// The message of the exception being handled; called from inside a handler. The exception is
// thrown again with `throw;`, never through a kept exception_ptr, whose rethrow wine's runtime
// gets wrong.
std::string CurrentError() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The host catches nothing a callback throws; a broken configuration must not end the server.
template <typename F>
std::optional<std::string> Contained(F&& callback) {
  try {
    callback();
    return std::nullopt;
  } catch (...) {
    return CurrentError();
  }
}

void LogFailure(const char* what, const std::string& error) {
  LogError(std::string(what) + ": " + error);
}

void OnChatCommand(AShooterPlayerController* controller, FString* message,
                   EChatSendMode::Type mode) {
  if (auto error = Contained([&] { ToggleRepairCommand(controller, message, mode != 0); })) {
    LogFailure("Chat command failed", *error);
  }
}

void OnConsoleCommand(APlayerController* controller, FString* command, bool flag) {
  if (auto error = Contained([&] { ReloadConfigCommand(controller, command, flag); })) {
    LogFailure("Reload command failed", *error);
  }
}

void OnTimer() {
  PluginState& state = State();
  if (state.calls_until_restore > 0 && --state.calls_until_restore == 0) {
    if (auto error = Contained(RestoreTrackedContainers)) LogFailure("Restore failed", *error);
  }
  std::string& last = state.last_sweep_error;
  if (auto error = Contained(RepairSweep)) {
    // Once per distinct error, or a broken file would write a line every second.
    if (*error != last) LogFailure("Repair sweep failed", *error);
    last = *error;
  } else {
    last.clear();
  }
}

void Withdraw() {
  UnregisterCommands();
  if (State().timer) {
    ArkApi::GetCommands().RemoveOnTimerCallback(host::String::FromNarrow(kTimerId).Get());
    State().timer = false;
  }
  State().calls_until_restore = 0;
}

}  // namespace

void RegisterCommands() {
  auto& commands = ArkApi::GetCommands();
  commands.AddConsoleCommand(host::String::FromNarrow(kReloadCommand).Get(), &OnConsoleCommand);
  State().console_command = true;
  const std::string name = ChatCommandName();
  commands.AddChatCommand(host::String::FromNarrow(name).Get(), &OnChatCommand);
  State().chat_command = name;
}

void UnregisterCommands() {
  auto& commands = ArkApi::GetCommands();
  PluginState& state = State();
  if (state.console_command) {
    commands.RemoveConsoleCommand(host::String::FromNarrow(kReloadCommand).Get());
    state.console_command = false;
  }
  if (state.chat_command) {
    commands.RemoveChatCommand(host::String::FromNarrow(*state.chat_command).Get());
    state.chat_command.reset();
  }
}

void Load() {
  InitLogger();
  State().load_error_logged = false;
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    LogError(std::string("Error reading config: ") + error.what());
    State().load_error_logged = true;
    throw;
  }
  try {
    RegisterCommands();
    State().last_sweep_error.clear();
    State().calls_until_restore = kRestoreDelay;
    ArkApi::GetCommands().AddOnTimerCallback(host::String::FromNarrow(kTimerId).Get(), &OnTimer);
    State().timer = true;
  } catch (...) {
    Withdraw();
    throw;
  }
}

void Unload() { Withdraw(); }

bool AttachPlugin() {
  try {
    Load();
    return true;
  } catch (...) {
    // An exception must not cross the loader's frames; a false entry result fails the load.
    if (!State().load_error_logged) {
      LogFailure("Mendwell was not loaded", CurrentError());
    }
    return false;
  }
}

void DetachPlugin() {
  if (auto error = Contained(Unload)) LogFailure("Unload failed", *error);
}

}  // namespace mendwell
