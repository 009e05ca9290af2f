// A module that registers a chat command and a timer callback and never withdraws them.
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
  FChar chat[16];
  FChar timer[16];
  ArkApi::GetCommands().AddChatCommand(
      Name("/broken", chat), [](AShooterPlayerController*, FString*, EChatSendMode::Type) {});
  ArkApi::GetCommands().AddOnTimerCallback(Name("broken", timer), [] {});
}

}  // namespace broken_module
