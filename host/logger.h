// The plugin logger "Mendwell", written through the host's log sinks.
#pragma once

#include <string_view>

namespace mendwell {

// Creates the logger over the host's sinks, replacing and releasing any earlier one.
void InitLogger();
// Releases the logger, and with it the host's sinks and the lines said once; nothing is written
// until the next InitLogger.
void CloseLogger();

// One line each, as it stands: the text is not a format. Nothing is written before InitLogger.
void LogError(std::string_view text);
void LogInfo(std::string_view text);
// The same error once for each InitLogger, for a fault that would repeat at every call.
void LogErrorOnce(std::string_view text);

}  // namespace mendwell
