// The plugin logger "Mendwell", written through the host's log sinks.
#pragma once

#include <memory>

#include <spdlog/logger.h>

namespace mendwell {

// Creates the logger over the host's sinks, replacing and releasing any earlier one.
void InitLogger();
// The held logger; null before InitLogger.
const std::shared_ptr<spdlog::logger>& Logger();

}  // namespace mendwell
