// The command "Mendwell.Status", on the console and over RCON: what an operator asks first.
#pragma once

#include <arkapi/api.h>

#include <string>

namespace mendwell {

// One short line: enabled or not, the chat command, the tracked entries and boxes, and what the
// latest sweep did. Writes no log line and touches no game object.
std::string StatusText();

// The console command: the line, in white, to the caller.
void StatusCommand(APlayerController* controller, FString* command, bool from_cheat_manager);
// The same over RCON, to the RCON client.
void StatusRconCommand(RCONClientConnection* connection, RCONPacket* request, UWorld* world);

}  // namespace mendwell
