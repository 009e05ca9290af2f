// The plugin logger "Mendwell", written through the host's log sinks.
#pragma once

#include <string_view>

namespace mendwell {

// Creates the logger over the host's sinks, replacing and releasing any earlier one.
void InitLogger();

// One line each, as it stands: the text is not a format. Nothing is written before InitLogger.
void LogError(std::string_view text);
void LogInfo(std::string_view text);
// The same error once for each InitLogger, for a fault that would repeat at every call.
void LogErrorOnce(std::string_view text);

}  // namespace mendwell
