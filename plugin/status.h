// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#pragma once

#include <arkapi/api.h>

#include <string>

#include "repair/sweep.h"

namespace mendwell {

// One short line: enabled or not, the chat command, the tracked entries and boxes, and what the
// latest sweep did (`sweep`). Writes no log line and touches no game object.
std::string StatusText(const SweepReport& sweep);

// The console command: the line, in white, to the caller.
void StatusCommand(const SweepReport& sweep, APlayerController* controller);
// The same over RCON, to the RCON client.
void StatusRconCommand(const SweepReport& sweep, RCONClientConnection* connection,
                       RCONPacket* request);

}  // namespace mendwell
