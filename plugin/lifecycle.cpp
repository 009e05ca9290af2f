// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#include "plugin/lifecycle.h"

#include <arkapi/api.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/reload.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/restore.h"
#include "marking/toggle.h"
#include "plugin/status.h"
#include "repair/sweep.h"

namespace mendwell {
namespace {

constexpr const char* kReloadCommand = "Mendwell.Reload";
constexpr const char* kStatusCommand = "Mendwell.Status";
constexpr const char* kTimerId = "mendwell";
// Timer calls before the startup restore runs: the host calls the timer once a second, so this is
// the restore's delay in seconds.
constexpr int kRestoreDelay = 1;

// The kinds of registration, in the one order the plugin makes them: the console and RCON
// commands, the chat command, the timer callback. Unload withdraws them in the same order.
enum class Kind { kConsole, kRcon, kChat, kTimer };

struct Registration {
  Kind kind;
  std::string name;
};

// What this load has registered, so that unload and a failed load withdraw exactly that, and the
// little the callbacks remember between calls.
struct PluginState {
  std::vector<Registration> registered;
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

// A command's handler, its errors caught and logged under `what`.
template <auto Command, typename... Args>
void Guarded(const char* what, Args... args) {
  if (auto error = Contained([&] { Command(args...); })) LogFailure(what, *error);
}

void OnReload(APlayerController* controller, FString* command, bool from_cheat_manager) {
  Guarded<&ReloadConfigCommand>("Reload command failed", controller, command, from_cheat_manager);
}

void OnRconReload(RCONClientConnection* connection, RCONPacket* request, UWorld* world) {
  Guarded<&ReloadConfigRconCommand>("Reload command failed", connection, request, world);
}

void OnStatus(APlayerController* controller, FString* command, bool from_cheat_manager) {
  Guarded<&StatusCommand>("Status command failed", controller, command, from_cheat_manager);
}

void OnRconStatus(RCONClientConnection* connection, RCONPacket* request, UWorld* world) {
  Guarded<&StatusRconCommand>("Status command failed", connection, request, world);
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

// Each kind of handler goes to its own entry of the host's registry.
Kind AddTo(ArkApi::ICommands& commands, const FString& name, const ConsoleCommandHandler& handler) {
  commands.AddConsoleCommand(name, handler);
  return Kind::kConsole;
}
Kind AddTo(ArkApi::ICommands& commands, const FString& name, const RconCommandHandler& handler) {
  commands.AddRconCommand(name, handler);
  return Kind::kRcon;
}
Kind AddTo(ArkApi::ICommands& commands, const FString& name, const ChatCommandHandler& handler) {
  commands.AddChatCommand(name, handler);
  return Kind::kChat;
}
Kind AddTo(ArkApi::ICommands& commands, const FString& name, const TimerHandler& handler) {
  commands.AddOnTimerCallback(name, handler);
  return Kind::kTimer;
}

template <typename Handler>
void Register(const std::string& name, const Handler& handler) {
  const Kind kind = AddTo(ArkApi::GetCommands(), host::String::FromNarrow(name).Get(), handler);
  State().registered.push_back({kind, name});
}

void Remove(const Registration& registration) {
  auto& commands = ArkApi::GetCommands();
  const host::String text = host::String::FromNarrow(registration.name);
  switch (registration.kind) {
    case Kind::kConsole:
      commands.RemoveConsoleCommand(text.Get());
      break;
    case Kind::kRcon:
      commands.RemoveRconCommand(text.Get());
      break;
    case Kind::kChat:
      commands.RemoveChatCommand(text.Get());
      break;
    case Kind::kTimer:
      commands.RemoveOnTimerCallback(text.Get());
      break;
  }
}

// Takes out the registrations of these kinds, in the order they were made.
void WithdrawKinds(std::initializer_list<Kind> kinds) {
  const auto selected = [&kinds](const Registration& registration) {
    return std::find(kinds.begin(), kinds.end(), registration.kind) != kinds.end();
  };
  std::vector<Registration>& registered = State().registered;
  for (const Registration& registration : registered) {
    if (selected(registration)) Remove(registration);
  }
  registered.erase(std::remove_if(registered.begin(), registered.end(), selected),
                   registered.end());
}

void Withdraw() {
  UnregisterCommands();
  WithdrawKinds({Kind::kTimer});
  State().calls_until_restore = 0;
}

}  // namespace

void RegisterCommands() {
  Register(kReloadCommand, ConsoleCommandHandler(&OnReload));
  Register(kReloadCommand, RconCommandHandler(&OnRconReload));
  Register(kStatusCommand, ConsoleCommandHandler(&OnStatus));
  Register(kStatusCommand, RconCommandHandler(&OnRconStatus));
  Register(ChatCommandName(), ChatCommandHandler(&OnChatCommand));
}

void UnregisterCommands() { WithdrawKinds({Kind::kConsole, Kind::kRcon, Kind::kChat}); }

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
    Register(kTimerId, TimerHandler(&OnTimer));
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
