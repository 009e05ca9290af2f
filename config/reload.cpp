// The command "Mendwell.Reload", on the console and over RCON, which reads config.json again.
#include "config/reload.h"

#include <exception>

#include "config/config.h"
#include "host/logger.h"
#include "host/messages.h"

namespace mendwell {

namespace {

constexpr const char* kReloaded = "Reloaded config";

}  // namespace

std::optional<std::string> ReloadConfig() {
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    LogError(error.what());
    return error.what();
  }
  return std::nullopt;
}

void ReloadConfigCommand(APlayerController* controller, FString* /*command*/,
                         bool /*from_cheat_manager*/) {
  auto* player = reinterpret_cast<AShooterPlayerController*>(controller);
  if (const auto failure = ReloadConfig()) {
    host::SendServerMessage(player, FColor{255, 0, 0, 255}, *failure);
  } else {
    host::SendServerMessage(player, FColor{0, 255, 0, 255}, kReloaded);
  }
}

void ReloadConfigRconCommand(RCONClientConnection* connection, RCONPacket* request,
                             UWorld* /*world*/) {
  host::SendRconAnswer(connection, *request, ReloadConfig().value_or(kReloaded));
}

}  // namespace mendwell
