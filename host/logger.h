// The plugin logger "Mendwell", written through the host's log sinks.
#pragma once

#include <string_view>

namespace mendwell {

// Creates the logger over the host's sinks, replacing and releasing any earlier one.
void InitLogger();
// Releases the logger, and with it the host's sinks and the errors said once; nothing is written
// until the next InitLogger.
void CloseLogger();

// One line each, as it stands: the text is not a format. Nothing is written before InitLogger.
void LogError(std::string_view text);
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
// For a fault that would repeat at every call: `text` is written unless it is the line last
// written for `fault`, and again after ClearError(fault) says the fault is over. Each InitLogger
// starts afresh. Without a `fault` the text is its own: once for each InitLogger.
void LogErrorOnce(std::string_view fault, std::string_view text);
void LogErrorOnce(std::string_view text);
void ClearError(std::string_view fault);

}  // namespace mendwell
