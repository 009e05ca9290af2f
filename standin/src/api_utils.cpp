// The host's IApiUtils: each call says it was made, as every entry of the host's interface does.
#include "standin/api_utils.h"

#include "standin/control.h"

namespace standin {

UWorld* ApiUtils::GetWorld() const {
  host_.Modules().Called("the host's GetWorld");
  return world().GameWorld();
}

AShooterGameMode* ApiUtils::GetShooterGameMode() const {
  host_.Modules().Called("the host's GetShooterGameMode");
  return nullptr;
}

ArkApi::ServerStatus ApiUtils::GetStatus() const {
  host_.Modules().Called("the host's GetStatus");
  return host_.Status();
}

UShooterCheatManager* ApiUtils::GetCheatManager() const {
  host_.Modules().Called("the host's GetCheatManager");
  return nullptr;
}

}  // namespace standin
