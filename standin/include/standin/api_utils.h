// The host's IApiUtils, what plugins ask of the game through the host: its world, its game mode
// and cheat manager, and the server's status.
#pragma once

#include <arkapi/api.h>

#include "standin/export.h"

namespace standin {

class HostControl;

// The simulated game has no game mode or cheat manager of its own; the status is the host's
// (HostControl::Status).
class STANDIN_EXPORT ApiUtils final : public ArkApi::IApiUtils {
 public:
  explicit ApiUtils(HostControl& host) : host_(host) {}
  ApiUtils(const ApiUtils&) = delete;
  ApiUtils& operator=(const ApiUtils&) = delete;

  UWorld* GetWorld() const override;
  AShooterGameMode* GetShooterGameMode() const override;
  ArkApi::ServerStatus GetStatus() const override;
  UShooterCheatManager* GetCheatManager() const override;

 private:
  HostControl& host_;
};

}  // namespace standin
