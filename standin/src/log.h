// The host's log: its shared sinks and its own logger "ArkApi", in the host's logging library.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "standin/control.h"

namespace standin {

class HostLogImpl;

class HostLog {
 public:
  // `current_module` names the module whose code runs now (0: the host's own).
  HostLog(const uint64_t& current_module, std::vector<LogLine>& lines);
  ~HostLog();
  HostLog(const HostLog&) = delete;
  HostLog& operator=(const HostLog&) = delete;

  // Rebuilds the sinks; plugins keep the sinks they already got.
  void Configure(const HostOptions& options);
  // The list GetLogSinks gives plugins.
  std::vector<std::shared_ptr<spdlog::sinks::sink>>& Sinks();
  void Write(int level, std::string_view text);

  // How many sinks hold a formatter that this module's code made; those formatters are parked,
  // never destroyed, and the sinks format with the host's own again, so that the report of it
  // can still be written. Always 0 where the sinks have no formatter of their own.
  int ParkFormattersOf(uint64_t module);

  // Sinks that a module's code put into the host's list belong to it: called after each run of
  // a module's code. At its unload they are taken out of the list and parked, never destroyed.
  void NoteNewSinks(uint64_t module);
  int ParkSinksOf(uint64_t module);

 private:
  std::unique_ptr<HostLogImpl> impl_;
};

}  // namespace standin
