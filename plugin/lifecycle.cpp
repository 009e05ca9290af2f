// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#include "plugin/lifecycle.h"

#include <arkapi/api.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/never_destroyed.h"
#include "config/config.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/restore.h"
#include "marking/toggle.h"
#include "marking/tracked_containers.h"
#include "plugin/commands.h"
#include "plugin/registrations.h"
#include "repair/sweep.h"

namespace mendwell {
namespace {

constexpr const char* kTimerId = "mendwell";
// Timer calls before the startup restore runs: the host calls the timer once a second, so this is
// the restore's delay in seconds.
constexpr int kRestoreDelay = 1;
constexpr const char* kSweepFailed = "Repair sweep failed";

// What one load holds until its unload: what it registered, so that unload and a failed load
// withdraw exactly that, and what the callbacks keep between calls.
struct LoadedPlugin {
  explicit LoadedPlugin(SweepClock clock) : sweeper(clock) {}

  // In the one order the plugin makes them: the console and RCON commands, the chat command
  // (under the name read at load, whatever a reload reads since), the timer callback.
  Registrations registered;
  // Counts down the timer calls to the startup restore's turn. The restore runs from the timer
  // callback, which unload withdraws, so that nothing of this module stays with the host's timer
  // as a pending delayed run would.
  int calls_until_restore = kRestoreDelay;
  bool restored = false;
  Sweeper sweeper;
};

// Made by Load, gone at Unload; null while the plugin is not loaded. Never destroyed, as nothing
// is given back at the process's exit (base::NeverDestroyed).
std::unique_ptr<LoadedPlugin>& Loaded() {
  static base::NeverDestroyed<std::unique_ptr<LoadedPlugin>> loaded;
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

std::string FailureLine(std::string_view what, std::string_view error) {
  return std::string(what) + ": " + std::string(error);
}

// Runs `step`; what it throws is logged under `what`, and thrown on.
template <typename F>
void LogAndRethrow(const char* what, F&& step) {
  try {
    step();
  } catch (...) {
    LogError(FailureLine(what, CurrentError()));
    throw;
  }
}

// Runs `callback`; what it throws is logged under `what`, and goes no further. Every callback the
// host calls runs so: the host catches nothing a callback throws, and a broken configuration must
// not end the server.
template <typename F>
void LogAndSwallow(const char* what, F&& callback) {
  try {
    LogAndRethrow(what, std::forward<F>(callback));
  } catch (...) {
    // Logged already: the host must not see it.
  }
}

// The restore reads the world, which the host loads after its plugins: it runs once the host says
// the world is loaded and played, at the first of its turn on the timer and the first command that
// reads the list, so that no command sees the list before it is whole.
void RestoreOnceReady(LoadedPlugin& plugin) {
  if (plugin.restored || !host::WorldIsReady()) return;
  plugin.restored = true;
  LogAndSwallow("Restore failed", RestoreTrackedContainers);
}

// An admin command typed on a console: only for whom MayRunOnConsole lets run it.
void OnConsole(LoadedPlugin& plugin, const AdminCommand& command, APlayerController* controller,
               FString* typed) {
  LogAndSwallow(command.failure, [&] {
    if (!MayRunOnConsole(controller, typed, command.name)) return;
    if (command.reads_list) RestoreOnceReady(plugin);
    auto* player = reinterpret_cast<AShooterPlayerController*>(controller);
    command.run({typed, player, false, plugin.sweeper, plugin.registered}).OnConsole(player);
  });
}

// An admin command over RCON, whose client the host has authenticated.
void OnRcon(LoadedPlugin& plugin, const AdminCommand& command, RCONClientConnection* connection,
            RCONPacket* request) {
  if (command.reads_list) RestoreOnceReady(plugin);
  LogAndSwallow(command.failure, [&] {
    command.run({&request->Body, nullptr, true, plugin.sweeper, plugin.registered})
        .OverRcon(connection, *request);
  });
}

void OnChatCommand(LoadedPlugin& plugin, AShooterPlayerController* controller) {
  RestoreOnceReady(plugin);
  LogAndSwallow("Chat command failed",
                [&] { ToggleRepairCommand(controller, plugin.sweeper.BookmarkForRemovals()); });
}

void OnTimer(LoadedPlugin& plugin) {
  // At its turn on a world still loading, the restore waits for the next call that finds it ready.
  if (plugin.calls_until_restore > 0) --plugin.calls_until_restore;
  if (plugin.calls_until_restore == 0) RestoreOnceReady(plugin);
  try {
    plugin.sweeper.Run();
    ClearError(kSweepFailed);
  } catch (...) {
    // Once until it changes or a sweep succeeds, or a broken file would write a line every second.
    LogErrorOnce(kSweepFailed, FailureLine(kSweepFailed, CurrentError()));
  }
}

// Each handler reaches this load's state through the pointer it holds; unload withdraws the
// handlers before the state goes.
void RegisterAll(LoadedPlugin& plugin) {
  LoadedPlugin* const self = &plugin;
  Registrations& registered = plugin.registered;
  for (const AdminCommand& command : AdminCommands()) {
    const AdminCommand* const row = &command;
    registered.Add(command.name, ConsoleCommandHandler([self, row](APlayerController* controller,
                                                                   FString* typed, bool) {
                     OnConsole(*self, *row, controller, typed);
                   }));
    registered.Add(command.name, RconCommandHandler([self, row](RCONClientConnection* connection,
                                                                RCONPacket* request, UWorld*) {
                     OnRcon(*self, *row, connection, request);
                   }));
  }
  registered.Add(ChatCommandName(), ChatCommandHandler([self](AShooterPlayerController* controller,
                                                              FString*, EChatSendMode::Type) {
                   OnChatCommand(*self, controller);
                 }));
  registered.Add(kTimerId, TimerHandler([self] { OnTimer(*self); }));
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
  if (plugin != nullptr) plugin->registered.WithdrawAll();
}

}  // namespace

void Load(SweepClock clock) {
  constexpr const char* kNotLoaded = "Mendwell was not loaded";
  LogAndRethrow(kNotLoaded, [] {
    if (Loaded() != nullptr) throw std::logic_error("Mendwell is loaded already");
    InitLogger();
  });
  LogAndRethrow("Error reading config", ReadConfig);
  LogAndRethrow(kNotLoaded, [clock] {
    auto plugin = std::make_unique<LoadedPlugin>(clock);
    try {
      RegisterAll(*plugin);
    } catch (...) {
      plugin->registered.WithdrawAll();
      throw;
    }
    Loaded() = std::move(plugin);
  });
}

void Unload() {
  struct Close {
    ~Close() { CloseLogger(); }
  } close;
  UnloadButTheLogger();
}

bool AttachPlugin() {
  try {
    Load(&SteadyClock);
    return true;
  } catch (...) {
    // Logged by the load; an exception must not cross the loader's frames, and a false entry
    // result fails the load.
    return false;
  }
}

void DetachPlugin() {
  LogAndSwallow("Unload failed", UnloadButTheLogger);
  CloseLogger();
}

}  // namespace mendwell
