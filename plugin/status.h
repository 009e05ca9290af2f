// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#pragma once

#include <arkapi/api.h>

#include <string>
#include <string_view>

#include "repair/sweep.h"

namespace mendwell {

// One short line: enabled or not, the chat command in use (`chat_command`, the one registered at
// load) and the one the configuration names for the next start if they differ, the tracked
// entries and boxes, and what the latest sweep of `sweeper` did. Writes no log line and touches no
// game object.
std::string StatusText(const Sweeper& sweeper, std::string_view chat_command);

// The console command: the line, in white, to the caller.
void StatusCommand(const Sweeper& sweeper, std::string_view chat_command,
                   APlayerController* controller);
// The same over RCON, to the RCON client.
void StatusRconCommand(const Sweeper& sweeper, std::string_view chat_command,
                       RCONClientConnection* connection, RCONPacket* request);

}  // namespace mendwell
