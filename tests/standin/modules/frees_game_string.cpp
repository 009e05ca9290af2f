// A module whose chat command frees the text of the line the host handed it, which the game owns
// and frees itself after the call.
#include <arkapi/api.h>

#include <string>

#include "broken_module.h"
#include "names.h"

namespace broken_module {

bool Attach() {
  FChar storage[16];
  ArkApi::GetCommands().AddChatCommand(
      Name("/broken", storage), [](AShooterPlayerController*, FString* line, EChatSendMode::Type) {
        auto* free = reinterpret_cast<void (*)(void*)>(GetAddress(std::string("FMemory.Free")));
        free(line->Chars.Data);
      });
  return true;
}

void Detach() {
  FChar storage[16];
  ArkApi::GetCommands().RemoveChatCommand(Name("/broken", storage));
}

}  // namespace broken_module
