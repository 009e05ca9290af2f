// A module that is right on its own: it registers a callback of each kind the host runs in
// rounds and withdraws each in its detach, so that it is wrong only when something unloads it
// during a round.
#include <arkapi/api.h>

#include "broken_module.h"
#include "names.h"

namespace broken_module {

bool Attach() {
  FChar storage[3][16];
  auto& commands = ArkApi::GetCommands();
  commands.AddOnTickCallback(Name("broken.tick", storage[0]), [](float) {});
  commands.AddOnTimerCallback(Name("broken", storage[1]), [] {});
  commands.AddOnChatMessageCallback(
      Name("broken.chat", storage[2]),
      [](AShooterPlayerController*, FString*, EChatSendMode::Type, bool, bool) { return false; });
  return true;
}

void Detach() {
  FChar storage[3][16];
  auto& commands = ArkApi::GetCommands();
  commands.RemoveOnTickCallback(Name("broken.tick", storage[0]));
  commands.RemoveOnTimerCallback(Name("broken", storage[1]));
  commands.RemoveOnChatMessageCallback(Name("broken.chat", storage[2]));
}

}  // namespace broken_module
