// A module that registers one of every kind the host has and never withdraws them.
#include <arkapi/api.h>

#include <cstring>

#include "broken_module.h"

namespace broken_module {
namespace {

// The host copies a name it is given; this one lives on the stack, and nothing is allocated.
FString Name(const char* text, FChar (&storage)[16]) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i <= length; ++i) storage[i] = static_cast<FChar>(text[i]);
  return {{storage, static_cast<int32_t>(length + 1), static_cast<int32_t>(length + 1)}};
}

}  // namespace

void Attach() {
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
}

}  // namespace broken_module
