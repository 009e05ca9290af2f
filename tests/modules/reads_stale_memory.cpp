// A module that keeps what the host handed it past the call: the line of a chat command and the
// player who typed it. "broken.peek" reads both and logs what it found.
#include <arkapi/api.h>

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
AShooterPlayerController* kept_player = nullptr;

void Peek() {
  const std::string found = "line count " + std::to_string(kept_line->Chars.ArrayNum) +
                            ", player index " + std::to_string(kept_player->InternalIndex);
  const auto& sinks = GetLogSinks();
  spdlog::logger("Broken", sinks.begin(), sinks.end()).log(spdlog::level::info, found);
}

}  // namespace

void Attach() {
  FChar storage[2][16];
  auto& commands = ArkApi::GetCommands();
  commands.AddChatCommand(Name("/keep", storage[0]),
                          [](AShooterPlayerController* player, FString* line, EChatSendMode::Type) {
                            kept_line = line;
                            kept_player = player;
                          });
  commands.AddConsoleCommand(Name("broken.peek", storage[1]),
                             [](APlayerController*, FString*, bool) { Peek(); });
}

void Detach() {
  FChar storage[2][16];
  ArkApi::GetCommands().RemoveChatCommand(Name("/keep", storage[0]));
  ArkApi::GetCommands().RemoveConsoleCommand(Name("broken.peek", storage[1]));
}

}  // namespace broken_module
