// The chat command that switches automatic repair on or off for the container a player aims at.
#pragma once

#include <arkapi/api.h>

#include <string>

#include "host/string.h"
#include "marking/tracked_containers.h"

namespace mendwell {

// `sweep_bookmark` is where a sweep cut short by its budget goes on: a switch-off keeps it on its
// entry.
void ToggleRepairCommand(AShooterPlayerController* controller, BookmarkToMove sweep_bookmark);

// The player's name as the game shows it, quoted as a log line quotes a box's name; a name the
// host cannot find must not stop what is logged, so the words then say so (and the error is
// logged once).
std::string PlayerForLog(AShooterPlayerController* controller);

// What switching a box off does, for the chat command: both marks out of its names (its
// `description` read beforehand) and every entry `self` out of the list. The admin's "Mendwell.Off"
// does the same for many boxes, with one pass over the list for all of them.
void SwitchOff(APrimalStructureItemContainer* container, const host::String& description,
               const FWeakObjectPtr& self, BookmarkToMove sweep_bookmark);

}  // namespace mendwell
