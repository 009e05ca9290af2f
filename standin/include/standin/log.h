// The host's log: its shared sinks, its own logger "ArkApi", and every line the sinks received.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "standin/export.h"

namespace spdlog::sinks {
class sink;
}  // namespace spdlog::sinks

namespace standin {

class HostControl;
struct HostOptions;

// The log levels by spdlog's numbers, which every version the host has shipped shares.
constexpr int kLogTrace = 0;
constexpr int kLogDebug = 1;
constexpr int kLogInfo = 2;
constexpr int kLogWarn = 3;
constexpr int kLogError = 4;
constexpr int kLogCritical = 5;

struct LogLine {
  std::string logger;
  int level = 0;
  std::string message;
  std::string formatted;  // as the sinks print it, without the line end
};

// The sinks themselves, in the host's logging library, which only log.cpp sees.
class LogSinks;

class STANDIN_EXPORT Log {
 public:
  // The sinks learn from the host's modules whose code runs when a formatter is handed to them.
  explicit Log(HostControl& host);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // What the sinks received, in order.
  const std::vector<LogLine>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Writes a line through the host's own logger, as the host's messages reach its sinks.
  void Write(int level, std::string_view text);
  // The host's own log file (HostOptions::log_file), UTF-8; empty when it writes none.
  const std::string& File() const;

  // ---- For the host's other pieces

  // Rebuilds the sinks; plugins keep the sinks they already got.
  void Configure(const HostOptions& options);
  // The list GetLogSinks gives plugins.
  std::vector<std::shared_ptr<spdlog::sinks::sink>>& Sinks();
  // Sinks that a module's code put into the host's list belong to it: called after each run of
  // a module's code. At its unload they are taken out of the list and parked, never destroyed.
  void NoteNewSinks(uint64_t module);
  int ParkSinksOf(uint64_t module);
  // How many sinks hold a formatter that this module's code made; those formatters are parked,
  // never destroyed, and the sinks format with the host's own again, so that the report of it
  // can still be written. Always 0 where the sinks have no formatter of their own.
  int ParkFormattersOf(uint64_t module);

 private:
  std::vector<LogLine> lines_;
  std::unique_ptr<LogSinks> sinks_;
};

}  // namespace standin
