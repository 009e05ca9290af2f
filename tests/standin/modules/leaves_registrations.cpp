// A module that registers one of every kind the host has and never withdraws them.
#include <arkapi/api.h>

#include "broken_module.h"
#include "names.h"

namespace broken_module {

bool Attach() {
  // One row per name, since each FString points into its row rather than owning text. Name checks
  // no length: the longest here, "broken.console", takes 14 characters plus the terminator, 15 of
  // 16.
  FChar storage[6][16];
  auto& commands = ArkApi::GetCommands();
  commands.AddChatCommand(Name("/broken", storage[0]),
                          [](AShooterPlayerController*, FString*, EChatSendMode::Type) {});
  commands.AddConsoleCommand(Name("broken.console", storage[1]),
                             [](APlayerController*, FString*, bool) {});
  commands.AddRconCommand(Name("broken.rcon", storage[2]),
                          [](RCONClientConnection*, RCONPacket*, UWorld*) {});
  commands.AddOnTickCallback(Name("broken.tick", storage[3]), [](float) {});
  commands.AddOnTimerCallback(Name("broken", storage[4]), [] {});
  commands.AddOnChatMessageCallback(
      Name("broken.chat", storage[5]),
      [](AShooterPlayerController*, FString*, EChatSendMode::Type, bool, bool) { return false; });
  // True keeps the module loaded, so the six registrations outlive the attach.
  return true;
}

// Stays empty: the callbacks' code lives in this module, and a withdrawal here would remove the
// very case it exists to provide.
void Detach() {}

}  // namespace broken_module
