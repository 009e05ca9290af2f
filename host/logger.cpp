// The plugin logger "Mendwell", written through the host's log sinks. The host's logging library
// is not Debian's on every build: this file alone knows which one it is.
#include "host/logger.h"

#include <arkapi/api.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<spdlog/version.h>)
#include <spdlog/version.h>  // spdlog 1 says its version; 0.16 has no such header
#endif
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include "base/never_destroyed.h"

namespace mendwell {
namespace {

constexpr const char* kPattern = "%D %R [%n][%l] %v";

// A fault's name and the line last written for it.
struct SaidOnce {
  std::string fault;
  std::string text;
};

// The logger, and the faults it has written a line for: both made new by each load's InitLogger.
struct PluginLogger {
  std::shared_ptr<spdlog::logger> logger;
  std::vector<SaidOnce> said_once;
};

PluginLogger& Holder() {
  // Never destroyed, as the logger holds the host's sinks: see NeverDestroyed. CloseLogger
  // empties it at an unload.
  static base::NeverDestroyed<PluginLogger> holder;
  return holder.Get();
}

void Write(spdlog::level::level_enum level, std::string_view text) {
  const auto& logger = Holder().logger;
  if (logger == nullptr) return;
#if defined(SPDLOG_VER_MAJOR)
  logger->log(level, spdlog::string_view_t(text.data(), text.size()));
#else
  logger->log(level, std::string(text));
#endif
}

}  // namespace

void InitLogger() {
  const auto& sinks = GetLogSinks();
  // Kept out of spdlog's registry: the logger lives and dies with this library.
  auto logger = std::make_shared<spdlog::logger>("Mendwell", sinks.begin(), sinks.end());
#if defined(SPDLOG_VER_MAJOR)
  // spdlog 1: the sinks format, each with a formatter of its own. One made here would stay in
  // the host's sinks after this module is unloaded, and the host's next line would call code
  // that is gone; so each host sink makes its formatter itself (local time is its default).
  for (const auto& sink : sinks) sink->set_pattern(kPattern);
#else
  // The host's spdlog 0.16: the logger formats and the sinks receive the finished line, so the
  // pattern is this logger's own and nothing of this module enters a sink.
  logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
#endif
  logger->flush_on(spdlog::level::info);
  Holder() = {std::move(logger), {}};
}

void CloseLogger() { Holder() = {}; }

void LogError(std::string_view text) { Write(spdlog::level::err, text); }

void LogErrorOnce(std::string_view fault, std::string_view text) {
  PluginLogger& holder = Holder();
  if (holder.logger == nullptr) return;
  std::vector<SaidOnce>& said = holder.said_once;
  const auto it = std::find_if(said.begin(), said.end(),
                               [fault](const SaidOnce& once) { return once.fault == fault; });
  if (it == said.end()) {
    said.push_back({std::string(fault), std::string(text)});
  } else if (it->text != text) {
    it->text = text;
  } else {
    return;
  }
  LogError(text);
}

void LogErrorOnce(std::string_view text) { LogErrorOnce(text, text); }

void ClearError(std::string_view fault) {
  std::vector<SaidOnce>& said = Holder().said_once;
  said.erase(std::remove_if(said.begin(), said.end(),
                            [fault](const SaidOnce& once) { return once.fault == fault; }),
             said.end());
}

void LogInfo(std::string_view text) { Write(spdlog::level::info, text); }

void LogWarning(std::string_view text) { Write(spdlog::level::warn, text); }

}  // namespace mendwell
