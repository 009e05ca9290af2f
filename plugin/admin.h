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

// One line per tracked box, in the order of the list, a box listed twice once: its name, its
// team, its items and how many of them the game would repair. Then "and N more" past
// kListedBoxes; one line saying so for an empty list.
std::vector<std::string> ListLines();

void ListCommand(APlayerController* controller);
void ListRconCommand(RCONClientConnection* connection, RCONPacket* request);
// "Mendwell.Off" as typed (the command's name first, then a team number or "all"): every tracked
// box of that team, or every box, switched off as the chat command would, `sweep_place` kept on its
// entry; answers how many, or the usage for any other word. The console's is refused to a player
// who is not an admin: the game hands commands on from admins, but one that switches off a whole
// tribe checks for itself.
void OffCommand(APlayerController* controller, FString* command, KeptPlace sweep_place);
void OffRconCommand(RCONClientConnection* connection, RCONPacket* request, KeptPlace sweep_place);

}  // namespace mendwell
