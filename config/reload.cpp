// The console command "Mendwell.Reload", which reads config.json again.
#include "config/reload.h"

#include <exception>

#include "config/config.h"
#include "host/logger.h"
#include "host/messages.h"

namespace mendwell {

void ReloadConfigCommand(APlayerController* controller, FString* /*command*/, bool /*flag*/) {
  auto* player = reinterpret_cast<AShooterPlayerController*>(controller);
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    host::SendServerMessage(player, FColor{255, 0, 0, 255}, error.what());
    LogError(error.what());
    return;
  }
  host::SendServerMessage(player, FColor{0, 255, 0, 255}, "Reloaded config");
}

}  // namespace mendwell
