// The plugin logger "Mendwell", written through the host's log sinks.
#pragma once

#include <string_view>

namespace mendwell {

// Creates the logger over the host's sinks, replacing and releasing any earlier one.
void InitLogger();
// Whether InitLogger has run: before it there is nowhere to write.
bool HasLogger();

// One line each, as it stands: the text is not a format. Nothing is written before InitLogger.
void LogError(std::string_view text);
void LogInfo(std::string_view text);

}  // namespace mendwell
