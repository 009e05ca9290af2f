// A module whose attach registers a chat command and then throws something that is no exception
// class at all.
#include <arkapi/api.h>

#include "broken_module.h"
#include "names.h"

namespace broken_module {

bool Attach() {
  FChar storage[16];
  ArkApi::GetCommands().AddChatCommand(
      Name("/broken", storage), [](AShooterPlayerController*, FString*, EChatSendMode::Type) {});
  throw 42;
}

void Detach() {}

}  // namespace broken_module
