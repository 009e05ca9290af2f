// The command "Mendwell.Reload", on the console and over RCON, which reads config.json again.
#include "config/reload.h"

#include <exception>
#include <string>

#include "config/config.h"
#include "host/logger.h"
#include "host/messages.h"

namespace mendwell {

namespace {

// How a reload went, in the words its caller is answered with.
struct Reloaded {
  bool ok;
  std::string answer;
};

Reloaded Reload() {
  try {
    ReadConfig();
  } catch (const std::exception& error) {
    LogError(error.what());
    return {false, error.what()};
  }
  return {true, "Reloaded config"};
}

}  // namespace

void ReloadConfigCommand(APlayerController* controller, FString* /*command*/,
                         bool /*from_cheat_manager*/) {
  auto* player = reinterpret_cast<AShooterPlayerController*>(controller);
  const Reloaded reloaded = Reload();
  // A refusal is in the log already; the server's own console is answered there.
  if (!reloaded.ok && player == nullptr) return;
  host::AnswerOnConsole(player, reloaded.ok ? FColor{0, 255, 0, 255} : FColor{255, 0, 0, 255},
                        reloaded.answer);
}

void ReloadConfigRconCommand(RCONClientConnection* connection, RCONPacket* request,
                             UWorld* /*world*/) {
  host::SendRconAnswer(connection, *request, Reload().answer);
}

}  // namespace mendwell
