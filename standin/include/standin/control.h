// The stand-in's control side: builds the world, drives the host piece by piece and reads back what
// it received.
#pragma once

#include <functional>
#include <string>

#include "standin/allocator.h"
#include "standin/api_utils.h"
#include "standin/export.h"
#include "standin/game.h"
#include "standin/log.h"
#include "standin/members.h"
#include "standin/modules.h"
#include "standin/rcon.h"
#include "standin/registry.h"
#include "standin/timer.h"
#include "standin/violations.h"
#include "standin/world.h"

namespace standin {

struct HostOptions {
  std::string current_dir = ".";
  bool console_log = false;
  // The host's own log file, named as the host names it: <current_dir>/logs/
  // ArkApi_<process id>_<YYYY-MM-DD_hh-mm>.log, the start's local time. Its folder must be there,
  // as the host's package lays it out: the host does not make it.
  bool log_file = false;
  // How to run what loads the other platform's modules, said when a plugin's folder holds only
  // such a module.
  std::string other_platform_advice;
};

// The stand-in host as tests and the simulator drive it, one piece of the host each: the game's
// and the operator's side of it, and what it received. Plugins reach the host behind it through
// the host's interface.
class STANDIN_EXPORT HostControl {
 public:
  HostControl();
  ~HostControl();
  HostControl(const HostControl&) = delete;
  HostControl& operator=(const HostControl&) = delete;

  // Rebuilds the log sinks; do it before loading plugins, which keep the sinks they got.
  void Configure(const HostOptions& options);
  const HostOptions& Options() const { return options_; }

  // Commands and callbacks as plugins register them, and the chat and console lines they take.
  standin::Registry& Registry() { return registry_; }
  // The game's world and the server's status as plugins ask the host for them.
  standin::ApiUtils& ApiUtils() { return api_utils_; }
  // Game time and the delayed runs.
  standin::Timer& Timer() { return timer_; }
  // Plugin modules, loaded, unloaded and ended with the process.
  standin::Modules& Modules() { return modules_; }
  // The host's logger and sinks, and every line they received.
  standin::Log& Log() { return log_; }
  // Commands over RCON and the answers they got.
  standin::Rcon& Rcon() { return rcon_; }
  // The game's members by name: the hidden ones and the unknown ones asked for.
  standin::Members& Members() { return members_; }
  // What the real host would crash or corrupt on, each one also an error line of the log.
  standin::Violations& Violations() { return violations_; }

  // The host's status (IApiUtils::GetStatus), as the host sets it: Loading from the process's
  // start, Ready from the game mode's begin-play on, which comes once the world is loaded.
  void BeginPlay() { status_ = ArkApi::ServerStatus::Ready; }
  // Loading again, as in a server process started anew.
  void ResetStatus() { status_ = ArkApi::ServerStatus::Loading; }
  ArkApi::ServerStatus Status() const { return status_; }

  // Receives a readable line for each thing that happens in the game (replies, repairs...).
  void SetEventPrinter(std::function<void(const std::string&)> printer);
  void Print(const std::string& line) const;

  // Drops every registration, pending run, violation and record, and the status goes back to
  // Loading: a fresh host for the next test, or a process started again. Loaded modules stay
  // loaded.
  void Reset();

 private:
  HostOptions options_;
  ArkApi::ServerStatus status_ = ArkApi::ServerStatus::Loading;
  std::function<void(const std::string&)> printer_;
  // Each piece reaches the others through the host: all are made before any is called.
  standin::Log log_;
  standin::Violations violations_;
  standin::Modules modules_;
  standin::Registry registry_;
  standin::ApiUtils api_utils_;
  standin::Timer timer_;
  standin::Rcon rcon_;
  standin::Members members_;
};

STANDIN_EXPORT HostControl& host();

// The host and the game as a process just started has them, for the next test, fuzz input or
// simulated server: the host Reset, the world cleared with its counts of calls, the allocator's
// errors gone. Loaded modules stay loaded, and blocks live on the allocator stay live.
STANDIN_EXPORT HostControl& FreshHost();

}  // namespace standin
