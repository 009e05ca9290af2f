// A module that sets its logger's pattern the usual way, which puts a formatter it made into each
// of the host's shared sinks.
#include <arkapi/api.h>

#include <memory>

#include <spdlog/logger.h>

#include "broken_module.h"

namespace broken_module {

bool Attach() {
  const auto& sinks = GetLogSinks();
  auto logger = std::make_shared<spdlog::logger>("Broken", sinks.begin(), sinks.end());
  logger->set_pattern("%D %R [%n][%l] %v");
  logger->info("attached");
  return true;
}

void Detach() {}

}  // namespace broken_module
