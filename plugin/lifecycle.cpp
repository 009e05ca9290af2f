// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#include "plugin/lifecycle.h"

#include <arkapi/api.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"
#include "config/reload.h"
#include "host/logger.h"
#include "host/never_destroyed.h"
#include "host/string.h"
#include "marking/restore.h"
#include "marking/toggle.h"
#include "marking/tracked_containers.h"
#include "plugin/admin.h"
#include "plugin/status.h"
#include "repair/sweep.h"

namespace mendwell {
namespace {

constexpr const char* kReloadCommand = "Mendwell.Reload";
constexpr const char* kStatusCommand = "Mendwell.Status";
constexpr const char* kListCommand = "Mendwell.List";
constexpr const char* kOffCommand = "Mendwell.Off";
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

// What one load holds until its unload: what it registered, so that unload and a failed load
// withdraw exactly that, and what the callbacks keep between calls.
struct LoadedPlugin {
  explicit LoadedPlugin(SweepClock clock) : sweeper(clock) {}

  std::vector<Registration> registered;
  // The chat command players type until the next load, whatever a reload reads since.
  std::string chat_command;
  // Counts down the timer calls to the startup restore; zero once it has run. The restore runs
  // from the timer callback, which unload withdraws, so that nothing of this module stays with
  // the host's timer as a pending delayed run would.
  int calls_until_restore = kRestoreDelay;
  std::string last_sweep_error;
  Sweeper sweeper;
};

// Made by Load, gone at Unload; null while the plugin is not loaded. Never destroyed, as nothing
// is given back at the process's exit (host::NeverDestroyed).
std::unique_ptr<LoadedPlugin>& Loaded() {
  static host::NeverDestroyed<std::unique_ptr<LoadedPlugin>> loaded;
  return loaded.Get();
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

// A command's handler, its errors caught and logged under `what`.
template <auto Command, typename... Args>
void Guarded(const char* what, Args&&... args) {
  if (auto error = Contained([&] { Command(std::forward<Args>(args)...); })) {
    LogFailure(what, *error);
  }
}

void OnReload(APlayerController* controller, FString* command, bool from_cheat_manager) {
  Guarded<&ReloadConfigCommand>("Reload command failed", controller, command, from_cheat_manager);
}

void OnRconReload(RCONClientConnection* connection, RCONPacket* request, UWorld* world) {
  Guarded<&ReloadConfigRconCommand>("Reload command failed", connection, request, world);
}

void OnStatus(LoadedPlugin& plugin, APlayerController* controller) {
  Guarded<&StatusCommand>("Status command failed", plugin.sweeper, plugin.chat_command, controller);
}

void OnRconStatus(LoadedPlugin& plugin, RCONClientConnection* connection, RCONPacket* request) {
  Guarded<&StatusRconCommand>("Status command failed", plugin.sweeper, plugin.chat_command,
                              connection, request);
}

void OnList(APlayerController* controller, FString*, bool) {
  Guarded<&ListCommand>("List command failed", controller);
}

void OnRconList(RCONClientConnection* connection, RCONPacket* request, UWorld*) {
  Guarded<&ListRconCommand>("List command failed", connection, request);
}

void OnOff(LoadedPlugin& plugin, APlayerController* controller, FString* command) {
  Guarded<&OffCommand>("Off command failed", controller, command, plugin.sweeper.Place());
}

void OnRconOff(LoadedPlugin& plugin, RCONClientConnection* connection, RCONPacket* request) {
  Guarded<&OffRconCommand>("Off command failed", connection, request, plugin.sweeper.Place());
}

void OnChatCommand(LoadedPlugin& plugin, AShooterPlayerController* controller) {
  Guarded<&ToggleRepairCommand>("Chat command failed", controller, plugin.sweeper.Place());
}

void OnTimer(LoadedPlugin& plugin) {
  if (plugin.calls_until_restore > 0 && --plugin.calls_until_restore == 0) {
    if (auto error = Contained(RestoreTrackedContainers)) LogFailure("Restore failed", *error);
  }
  std::string& last = plugin.last_sweep_error;
  if (auto error = Contained([&plugin] { plugin.sweeper.Run(); })) {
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
void Register(LoadedPlugin& plugin, const std::string& name, const Handler& handler) {
  const Kind kind = AddTo(ArkApi::GetCommands(), host::String::FromNarrow(name).Get(), handler);
  plugin.registered.push_back({kind, name});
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

// Takes out the registrations, in the order they were made.
void Withdraw(LoadedPlugin& plugin) {
  for (const Registration& registration : plugin.registered) Remove(registration);
  plugin.registered.clear();
}

// Each handler reaches this load's state through the pointer it holds; unload withdraws the
// handlers before the state goes.
void RegisterAll(LoadedPlugin& plugin) {
  LoadedPlugin* const self = &plugin;
  Register(plugin, kReloadCommand, ConsoleCommandHandler(&OnReload));
  Register(plugin, kReloadCommand, RconCommandHandler(&OnRconReload));
  Register(plugin, kStatusCommand,
           ConsoleCommandHandler([self](APlayerController* controller, FString*, bool) {
             OnStatus(*self, controller);
           }));
  Register(plugin, kStatusCommand,
           RconCommandHandler([self](RCONClientConnection* connection, RCONPacket* request,
                                     UWorld*) { OnRconStatus(*self, connection, request); }));
  Register(plugin, kListCommand, ConsoleCommandHandler(&OnList));
  Register(plugin, kListCommand, RconCommandHandler(&OnRconList));
  Register(plugin, kOffCommand,
           ConsoleCommandHandler([self](APlayerController* controller, FString* command, bool) {
             OnOff(*self, controller, command);
           }));
  Register(plugin, kOffCommand,
           RconCommandHandler([self](RCONClientConnection* connection, RCONPacket* request,
                                     UWorld*) { OnRconOff(*self, connection, request); }));
  plugin.chat_command = ChatCommandName();
  Register(plugin, plugin.chat_command,
           ChatCommandHandler([self](AShooterPlayerController* controller, FString*,
                                     EChatSendMode::Type) { OnChatCommand(*self, controller); }));
  Register(plugin, kTimerId, TimerHandler([self] { OnTimer(*self); }));
}

// Reads the configuration and registers. `logged` says whether the error thrown is logged already.
void LoadLogging(SweepClock clock, bool& logged) {
  if (Loaded() != nullptr) throw std::logic_error("Mendwell is loaded already");
  InitLogger();
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    LogError(std::string("Error reading config: ") + error.what());
    logged = true;
    throw;
  }
  auto plugin = std::make_unique<LoadedPlugin>(clock);
  try {
    RegisterAll(*plugin);
  } catch (...) {
    Withdraw(*plugin);
    throw;
  }
  Loaded() = std::move(plugin);
}

// Unload but for the logger, which stays to log what this throws.
void UnloadButTheLogger() {
  std::unique_ptr<LoadedPlugin> plugin = std::move(Loaded());
  // What the globals hold goes back to the host and the game while they are still there: the
  // globals are never destroyed, so nothing else gives it back.
  struct Release {
    ~Release() {
      TrackedContainers() = TrackedList();
      PluginConfig() = nullptr;
    }
  } release;
  if (plugin != nullptr) Withdraw(*plugin);
}

}  // namespace

void Load(SweepClock clock) {
  bool logged = false;
  LoadLogging(clock, logged);
}

void Unload() {
  struct Close {
    ~Close() { CloseLogger(); }
  } close;
  UnloadButTheLogger();
}

bool AttachPlugin() {
  bool logged = false;
  try {
    LoadLogging(&SteadyClock, logged);
    return true;
  } catch (...) {
    // An exception must not cross the loader's frames; a false entry result fails the load.
    if (!logged) LogFailure("Mendwell was not loaded", CurrentError());
    return false;
  }
}

void DetachPlugin() {
  if (auto error = Contained(UnloadButTheLogger)) LogFailure("Unload failed", *error);
  CloseLogger();
}

}  // namespace mendwell
