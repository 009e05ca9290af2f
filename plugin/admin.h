// The admin commands "Mendwell.List" and "Mendwell.Off", on the console and over RCON.
#pragma once

#include <arkapi/api.h>

#include <string>
#include <string_view>
#include <vector>

#include "marking/tracked_containers.h"

namespace mendwell {

// At most this many boxes are listed one by one; the rest are counted in one line.
inline constexpr size_t kListedBoxes = 50;
// At most this many boxes are named in Off's log line; the rest are counted.
inline constexpr size_t kNamedBoxes = 10;

// The most bytes of UTF-8 the whole list takes, its line ends counted: one RCON packet's text
// (4086 bytes) holds it.
inline constexpr size_t kListBytes = 4000;

// One line per tracked box, in the order of the list, a box listed twice once: its name (cut as
// host::QuotedName cuts it), its team, its items and how many of them the game would repair. Then
// "and N more" past kListedBoxes, or where the next line would take the list past kListBytes;
// one line saying so for an empty list.
std::vector<std::string> ListLines();

// Whether the console command `name` (`command` as typed) runs for `controller`: the server's own
// console (no player) and admins may run every Mendwell command; anyone else is answered that it
// is for admins only. The game hands on console commands from any player, so each command checks
// for itself.
bool MayRunOnConsole(APlayerController* controller, FString* command, std::string_view name);

// Each answers on the console of the player who ran it, or in the log for the server's own.
void ListCommand(APlayerController* controller);
void ListRconCommand(RCONClientConnection* connection, RCONPacket* request);
// "Mendwell.Off" as typed (the command's name first, then a team number or "all"): every tracked
// box of that team, or every box, switched off as the chat command would, `sweep_place` kept on its
// entry; answers how many, or the usage for any other word. With switches logged, one line says who
// ran it and names the boxes it switched off.
void OffCommand(APlayerController* controller, FString* command, KeptPlace sweep_place);
void OffRconCommand(RCONClientConnection* connection, RCONPacket* request, KeptPlace sweep_place);

}  // namespace mendwell
