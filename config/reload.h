// The console command "Mendwell.Reload", which reads config.json again.
#pragma once

#include <arkapi/api.h>

namespace mendwell {

// Answers the caller "Reloaded config" in green, or the error's text in red.
void ReloadConfigCommand(APlayerController* controller, FString* command, bool flag);

}  // namespace mendwell
