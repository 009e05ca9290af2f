// A module that keeps what the host handed it past the call: the line of a chat command and the
// player who typed it. "broken.peek" reads both and logs what it found.
#include <arkapi/api.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#if __has_include(<spdlog/version.h>)
#include <spdlog/version.h>
#endif
#include <spdlog/logger.h>

#include "broken_module.h"
#include "names.h"
#include "standin/game.h"

namespace broken_module {
namespace {

FString* kept_line = nullptr;
// Raw, as a module's stale pointer reads: whatever lives at the object's address now.
const char* kept_player = nullptr;
std::ptrdiff_t index_at = 0;

void Peek() {
  int32_t index = 0;
  std::memcpy(&index, kept_player + index_at, sizeof index);
  const std::string found = "line count " + std::to_string(kept_line->Chars.ArrayNum) +
                            ", player index " + std::to_string(index);
  const auto& sinks = GetLogSinks();
  spdlog::logger("Broken", sinks.begin(), sinks.end()).log(spdlog::level::info, found);
}

}  // namespace

bool Attach() {
  FChar storage[2][16];
  auto& commands = ArkApi::GetCommands();
  commands.AddChatCommand(Name("/keep", storage[0]), [](AShooterPlayerController* player,
                                                        FString* line, EChatSendMode::Type) {
    kept_line = line;
    kept_player = reinterpret_cast<const char*>(player);
    index_at = reinterpret_cast<const char*>(&player->InternalIndex) - kept_player;
  });
  commands.AddConsoleCommand(Name("broken.peek", storage[1]),
                             [](APlayerController*, FString*, bool) { Peek(); });
  return true;
}

void Detach() {
  FChar storage[2][16];
  ArkApi::GetCommands().RemoveChatCommand(Name("/keep", storage[0]));
  ArkApi::GetCommands().RemoveConsoleCommand(Name("broken.peek", storage[1]));
}

}  // namespace broken_module
