// The plugin logger "Mendwell", written through the host's log sinks.
#include "host/logger.h"

#include <arkapi/api.h>

#include <spdlog/sinks/sink.h>

namespace mendwell {
namespace {

std::shared_ptr<spdlog::logger>& Holder() {
  static std::shared_ptr<spdlog::logger> logger;
  return logger;
}

}  // namespace

void InitLogger() {
  const auto& sinks = GetLogSinks();
  // Kept out of spdlog's registry: the logger lives and dies with this library.
  auto logger = std::make_shared<spdlog::logger>("Mendwell", sinks.begin(), sinks.end());
  // Each host sink makes its formatter itself (local time is its default): a formatter made here
  // would stay in the host's sinks after this module is unloaded, and the host's next line would
  // call code that is gone.
  for (const auto& sink : sinks) sink->set_pattern("%D %R [%n][%l] %v");
  logger->flush_on(spdlog::level::info);
  Holder() = std::move(logger);
}

const std::shared_ptr<spdlog::logger>& Logger() { return Holder(); }

}  // namespace mendwell
