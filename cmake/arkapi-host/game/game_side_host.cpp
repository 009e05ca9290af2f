// The game's side of the real host, for the simulator built as the game program: each chat line,
// console line, RCON packet and second goes through the game's function that the host hooks, and
// the host starts and stops the plugins (at the engine's init, and by its own plugins.load and
// plugins.unload for a restart).
#include "sim/game_side.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "standin/control.h"

// After the standard library: wine's headers define what it refuses.
#include <windows.h>

namespace ArkApi::Tools {
// The host's own answer, exported by its version.dll.
__declspec(dllimport) bool IsPluginLoaded(const std::string& plugin_name);
}  // namespace ArkApi::Tools

namespace mendwell::sim::game {
namespace {

constexpr int kFramesPerSecond = 4;

struct Game {
  UEngine engine;
  URCONServer rcon_server;
  UShooterCheatManager cheat_manager;
  AShooterGameMode game_mode;
  AGameState game_state;
  // Both authenticated: the RCON client's (scripts and tools), and the server's own console's
  // (its plugins.load and plugins.unload, and the lines of a console without a player).
  RCONClientConnection rcon;
  RCONClientConnection operator_console;
  std::vector<std::string> answers;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> lent;
  std::vector<std::string> stopped;  // the plugins StopPlugins unloaded
  bool engine_started = false;
};

// Never destroyed: the host may call the game while the process ends.
Game& TheGame() {
  static Game* game = new Game;
  return *game;
}

// The host's console took the program's standard output (its OpenConsole reopens stdout on a
// console of its own before this program's code runs); the simulator, which writes with
// std::cout, writes to the standard error, which the host leaves alone.
const bool g_output_moved = [] {
  std::cout.rdbuf(std::cerr.rdbuf());
  return true;
}();

// The stand-in's sinks (its record of the log, its console and file) are lent to the host's
// list, which plugins take theirs from, in place of the ones lent before.
void LendSinks() {
  auto& sinks = ::GetLogSinks();
  Game& game = TheGame();
  for (const auto& sink : game.lent) std::erase(sinks, sink);
  game.lent = standin::host().Log().Sinks();
  sinks.insert(sinks.end(), game.lent.begin(), game.lent.end());
}

void Operate(const std::string& command) {
  Game& game = TheGame();
  RCONPacket packet;
  packet.Id = 1;
  packet.Type = 2;
  standin::AssignString(packet.Body, command);
  game.operator_console.ProcessRCONPacket(&packet, standin::world().GameWorld());
  standin::FreeString(packet.Body);
  game.operator_console.Replies.clear();
}

std::vector<std::string> PluginFolders() {
  std::vector<std::string> names;
  const auto folder = std::filesystem::path(ArkApi::Tools::GetCurrentDir()) / "ArkApi" / "Plugins";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  return names;
}

// The world's start as the game's: its init, the game mode's init and begin-play.
void StartWorld() {
  Game& game = TheGame();
  standin::world().GameWorld()->InitWorld(0);
  FString map, options, error;
  standin::AssignString(map, "TheIsland");
  game.game_mode.InitGame(&map, &options, &error);
  standin::FreeString(map);
  game.game_mode.BeginPlay();
}

}  // namespace

void Start(const std::function<void()>& load_world) {
  Game& game = TheGame();
  LendSinks();
  if (!game.engine_started) {
    // The host loads its plugins at the engine's init, before the world.
    game.engine_started = true;
    game.engine.Init(nullptr);
    FString password;
    standin::AssignString(password, "secret");
    game.rcon_server.Init(password, 27020, &game.cheat_manager);  // the callee frees it
    game.rcon.IsAuthenticated = true;
    game.operator_console.IsAuthenticated = true;
  } else {
    for (const std::string& plugin : PluginFolders()) Operate("plugins.load " + plugin);
  }
  load_world();
  StartWorld();
}

void StopPlugins() {
  Game& game = TheGame();
  game.stopped.clear();
  for (const std::string& plugin : PluginFolders()) {
    if (!ArkApi::Tools::IsPluginLoaded(plugin)) continue;
    Operate("plugins.unload " + plugin);
    game.stopped.push_back(plugin);
  }
}

void Restart(const std::function<void()>& load_world) {
  load_world();
  StartWorld();
  for (const std::string& plugin : TheGame().stopped) Operate("plugins.load " + plugin);
}

void Chat(AShooterPlayerController* player, std::string_view line) {
  FString message;
  standin::AssignString(message, line);
  player->ServerSendChatMessage_Implementation(&message, EChatSendMode::GlobalChat);
  standin::FreeString(message);
}

// The host takes console lines from a player's controller only; the server's own operator
// reaches the plugins over RCON. The game runs every line.
bool Console(AShooterPlayerController* player, std::string_view line) {
  if (player == nullptr) {
    Operate(std::string(line));
    return true;
  }
  FString command, result;
  standin::AssignString(command, line);
  player->ConsoleCommand(&result, &command, true);
  standin::FreeString(command);
  standin::FreeString(result);
  return true;
}

bool Rcon(std::string_view line, int32_t id, bool authenticated) {
  Game& game = TheGame();
  RCONPacket packet;
  packet.Id = id;
  packet.Type = 2;
  standin::AssignString(packet.Body, line);
  game.rcon.Replies.clear();
  game.rcon.IsAuthenticated = authenticated;
  game.rcon.ProcessRCONPacket(&packet, standin::world().GameWorld());
  game.rcon.IsAuthenticated = true;
  standin::FreeString(packet.Body);
  game.answers.clear();
  for (const auto& [reply_id, text] : game.rcon.Replies) game.answers.push_back(text);
  return true;
}

const std::vector<std::string>& RconAnswers() { return TheGame().answers; }

void Second() {
  Game& game = TheGame();
  UWorld* world = standin::world().GameWorld();
  for (int frame = 0; frame < kFramesPerSecond; ++frame) {
    world->Tick(0, 1.0f / kFramesPerSecond);
  }
  standin::host().Timer().Advance(1);
  world->TimeSeconds = static_cast<double>(standin::host().Timer().Now());
  game.game_state.DefaultTimer();
}

bool IsLoaded(const std::string& plugin) { return ArkApi::Tools::IsPluginLoaded(plugin); }

size_t HostBlocks() { return HostHeldBlocks(); }

bool StandInWritesTheLogFile() { return false; }

}  // namespace mendwell::sim::game
