// The game's functions that the host hooks, each a real function of its own (never inlined nor
// folded with another: the host patches its first bytes), doing what the game's own part of it
// is here: saying that it ran, and for chat, console lines and RCON packets what the game itself
// does with them after the host.
#include "engine.h"

#include <string>

#include "standin/control.h"

#define GAME_FUNCTION __declspec(noinline)

GAME_FUNCTION void UEngine::Init(IEngineLoop* /*engine_loop*/) {
  standin::host().Print("engine: init");
}

GAME_FUNCTION void UWorld::InitWorld(DWORD64 /*initialization_values*/) {
  standin::host().Print("world: init");
}

namespace {
int g_frames = 0;
}  // namespace

// One frame: nothing of the stand-in's world moves within a second.
GAME_FUNCTION void UWorld::Tick(int32_t /*tick_type*/, float /*delta_seconds*/) { ++g_frames; }

GAME_FUNCTION void AShooterGameMode::InitGame(FString* map_name, FString* /*options*/,
                                              FString* /*error_message*/) {
  standin::host().Print("game mode: init on " + standin::ToUtf8(*map_name));
}

GAME_FUNCTION void AShooterGameMode::BeginPlay() { standin::host().Print("game mode: begin play"); }

// The stand-in's world lives in the process; what is saved is the boxes' names, which it keeps.
GAME_FUNCTION void AShooterGameMode::SaveWorld() {
  standin::host().Print("game mode: world saved");
}

GAME_FUNCTION void AShooterGameMode::Logout(AController* /*exiting*/) {
  standin::host().Print("game mode: a player left");
}

GAME_FUNCTION void AGameState::DefaultTimer() {
  // The game's own second (the stand-in's clock and repairs) has run before the timer.
  standin::host().Print("timer: second " + std::to_string(standin::host().Timer().Now()));
}

// The password is this function's, passed by value: it frees it.
GAME_FUNCTION bool URCONServer::Init(FString password, int port,
                                     UShooterCheatManager* /*cheat_manager*/) {
  FMemory::Free(password.Chars.Data);
  standin::host().Print("rcon: listening on port " + std::to_string(port));
  return true;
}

GAME_FUNCTION void APlayerController::ServerReceivedPlayerControllerAck_Implementation() {
  standin::host().Print("player " + Id + ": controller acknowledged");
}

GAME_FUNCTION void AShooterPlayerController::Possess(APawn* /*pawn*/) {
  standin::host().Print("player " + Id + ": possesses a character");
}

// The host keeps its players by their Steam id; each of the stand-in's has one of its own.
GAME_FUNCTION uint64_t AShooterPlayerController::GetUniqueNetIdAsUINT64() {
  return 76561197960265728ull + static_cast<uint64_t>(InternalIndex);
}

// A chat line that no command took goes to every player.
GAME_FUNCTION void AShooterPlayerController::ServerSendChatMessage_Implementation(
    FString* message, EChatSendMode::Type /*mode*/) {
  standin::host().Print("[chat from " + Id + "] " + standin::ToUtf8(*message));
}

// The game's console knows none of the plugins' commands: it runs the line and writes nothing.
GAME_FUNCTION FString* APlayerController::ConsoleCommand(FString* result, FString* command,
                                                         bool /*write_to_log*/) {
  standin::host().Print("console of " + Id + ": the game ran " + standin::ToUtf8(*command));
  return result;
}

// The game's player controller hands its console lines to its base class.
GAME_FUNCTION FString* AShooterPlayerController::ConsoleCommand(FString* result, FString* command,
                                                                bool write_to_log) {
  return APlayerController::ConsoleCommand(result, command, write_to_log);
}

// After the host's commands, the game answers a command itself, and closes a connection that
// sends one before it authenticated.
GAME_FUNCTION void RCONClientConnection::ProcessRCONPacket(RCONPacket* packet,
                                                           UWorld* /*in_world*/) {
  if (!IsAuthenticated) {
    standin::host().Print("rcon: a command before authentication; the connection is closed");
    return;
  }
  FString answer;
  standin::AssignString(answer, "Server received, But no response!!");
  SendMessageW(packet->Id, 0, &answer);
  standin::FreeString(answer);
}
