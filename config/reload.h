// The command "Mendwell.Reload", on the console and over RCON, which reads config.json again.
#pragma once

#include <arkapi/api.h>

namespace mendwell {

// Both read config.json again; a file refused is logged and the working configuration kept.
// The console command: answers the caller "Reloaded config" in green, or the reason in red.
void ReloadConfigCommand(APlayerController* controller, FString* command, bool from_cheat_manager);
// The same over RCON: the same words, without colour, to the RCON client.
void ReloadConfigRconCommand(RCONClientConnection* connection, RCONPacket* request, UWorld* world);

}  // namespace mendwell
