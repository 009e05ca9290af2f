// The plugin logger "Mendwell", written through the host's log sinks.
#include "host/logger.h"

#include <arkapi/api.h>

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
  logger->set_pattern("%D %R [%n][%l] %v", spdlog::pattern_time_type::local);
  logger->flush_on(spdlog::level::info);
  Holder() = std::move(logger);
}

const std::shared_ptr<spdlog::logger>& Logger() { return Holder(); }

}  // namespace mendwell
