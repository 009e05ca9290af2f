// A module that is right at an unload and wrong at the process's exit: its detach withdraws its
// chat command whatever the reason, and a static holder's destructor gives back a game block.
#include <arkapi/api.h>

#include "broken_module.h"
#include "game_memory.h"
#include "names.h"

namespace broken_module {
namespace {

GameBlockHolder holder;

}  // namespace

bool Attach() {
  FChar storage[16];
  ArkApi::GetCommands().AddChatCommand(
      Name("/broken", storage), [](AShooterPlayerController*, FString*, EChatSendMode::Type) {});
  holder.block = TakeGameBlock(16);
  return true;
}

void Detach() {
  FChar storage[16];
  ArkApi::GetCommands().RemoveChatCommand(Name("/broken", storage));
}

}  // namespace broken_module
