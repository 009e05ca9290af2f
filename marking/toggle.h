// The chat command that switches automatic repair on or off for the container a player aims at.
#pragma once

#include <arkapi/api.h>

namespace mendwell {

void ToggleRepairCommand(AShooterPlayerController* controller, FString* message, bool mode);

}  // namespace mendwell
