// ShooterGameServer.exe: the game program the real host runs in. The Windows loader loads the
// host's version.dll before this code runs (the program imports from it, as the game does); the
// server then starts as a real one (the engine's init, where the host loads its plugins, RCON,
// the world's init, the game mode's init and begin-play) and plays what its players and
// operators send, from a file: each line one thing the game's network hands it.
//
//   ShooterGameServer.exe <input> <trace>
//
// The input's lines (a blank line and a "#" line are skipped):
//   player <id> [admin]                   a player joins, with a character
//   container <id> <description...>       a storage box, its inventory on remote repair
//   item <container> <id> <durability> <max>
//   aim <player> <actor>                  what the player's character aims at
//   chat <player> <line...>               through AShooterPlayerController's chat function
//   console <player> <line...>            through the player controller's console function
//   rcon <line...>                        a command packet from an authenticated connection
//   rcon-unauthenticated <line...>        the same from a connection that did not authenticate
//   wait <seconds>                        seconds of game time: frames, then the game's timer
//   stage <plugin>                        the operator uploads <plugin>.dll.ArkApi beside the DLL
// The trace gets a line for each thing the game did or was sent; the host's console takes the
// program's standard output.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "standin/control.h"

// After the standard library: wine's headers define what it refuses.
#include <windows.h>

namespace {

constexpr int kFramesPerSecond = 4;
std::ofstream g_trace;

void Trace(const std::string& line) {
  g_trace << standin::host().Timer().Now() << "s  " << line << std::endl;
}

std::vector<std::string> Words(const std::string& line, size_t count, std::string* rest) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (words.size() < count && in >> word) words.push_back(word);
  if (rest != nullptr) {
    std::getline(in >> std::ws, *rest);
  }
  return words;
}

struct Server {
  UEngine engine;
  URCONServer rcon_server;
  UShooterCheatManager cheat_manager;
  AShooterGameMode game_mode;
  AGameState game_state;
  RCONClientConnection rcon;
  RCONClientConnection stranger;
  int rcon_id = 0;

  void Start() {
    engine.Init(nullptr);
    FString password;
    standin::AssignString(password, "secret");
    // Passed by value: the callee frees it.
    rcon_server.Init(password, 27020, &cheat_manager);
    UWorld* world = standin::world().GameWorld();
    world->InitWorld(0);
    FString map, options, error;
    standin::AssignString(map, "TheIsland");
    game_mode.InitGame(&map, &options, &error);
    standin::FreeString(map);
    game_mode.BeginPlay();
    rcon.IsAuthenticated = true;
  }

  void Second() {
    UWorld* world = standin::world().GameWorld();
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
      world->Tick(0, 1.0f / kFramesPerSecond);
    }
    standin::host().Timer().Advance(1);
    world->TimeSeconds = static_cast<double>(standin::host().Timer().Now());
    game_state.DefaultTimer();
  }

  AShooterPlayerController* Player(const std::string& id) {
    auto* player = standin::world().FindAs<AShooterPlayerController>(id);
    if (player == nullptr) throw std::runtime_error("there is no player " + id);
    return player;
  }

  void Packet(RCONClientConnection& connection, const std::string& text) {
    RCONPacket packet;
    packet.Id = ++rcon_id;
    packet.Type = 2;
    standin::AssignString(packet.Body, text);
    Trace("rcon request " + std::to_string(packet.Id) + ": " + text);
    connection.ProcessRCONPacket(&packet, standin::world().GameWorld());
    standin::FreeString(packet.Body);
    connection.Replies.clear();
  }

  void Run(const std::string& line) {
    std::string rest;
    const std::vector<std::string> words = Words(line, 1, &rest);
    if (words.empty() || words[0].front() == '#') return;
    const std::string& command = words[0];
    if (command == "player") {
      const auto args = Words(rest, 2, nullptr);
      AShooterPlayerController* player = standin::world().AddPlayer(args.at(0));
      standin::world().SetPlayerName(player, args.at(0));
      if (args.size() > 1 && args[1] == "admin") standin::world().SetAdmin(player, true);
      player->Possess(nullptr);
      player->ServerReceivedPlayerControllerAck_Implementation();
    } else if (command == "container") {
      std::string desc;
      const auto args = Words(rest, 1, &desc);
      standin::ContainerSetup setup;
      setup.desc = desc;
      setup.box = desc;
      standin::world().AddContainer(args.at(0), setup);
    } else if (command == "item") {
      const auto args = Words(rest, 4, nullptr);
      auto* box = standin::world().FindAs<APrimalStructureItemContainer>(args.at(0));
      if (box == nullptr) throw std::runtime_error("there is no container " + args.at(0));
      standin::ItemSetup setup;
      setup.durability = std::stof(args.at(2));
      setup.max_durability = std::stof(args.at(3));
      standin::world().AddItem(box, args.at(1), setup);
    } else if (command == "aim") {
      const auto args = Words(rest, 2, nullptr);
      standin::world().Aim(Player(args.at(0)),
                           standin::world().FindAs<AActor>(args.size() > 1 ? args[1] : ""));
    } else if (command == "chat" || command == "console") {
      std::string text;
      const auto args = Words(rest, 1, &text);
      AShooterPlayerController* player = Player(args.at(0));
      FString message;
      standin::AssignString(message, text);
      if (command == "chat") {
        player->ServerSendChatMessage_Implementation(&message, EChatSendMode::GlobalChat);
      } else {
        FString result;
        player->ConsoleCommand(&result, &message, true);
        standin::FreeString(result);
      }
      standin::FreeString(message);
    } else if (command == "rcon") {
      Packet(rcon, rest);
    } else if (command == "rcon-unauthenticated") {
      Packet(stranger, rest);
    } else if (command == "wait") {
      const int seconds = std::stoi(rest);
      for (int i = 0; i < seconds; ++i) Second();
    } else if (command == "stage") {
      const auto folder = std::filesystem::path("ArkApi") / "Plugins" / rest;
      std::filesystem::copy_file(folder / (rest + ".dll"), folder / (rest + ".dll.ArkApi"),
                                 std::filesystem::copy_options::overwrite_existing);
    } else {
      throw std::runtime_error("unknown input: " + command);
    }
  }
};

// The game's version, as a game reads it from its own file: through version.dll, which the
// host forwards to Windows' own.
void SayVersion() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &handle);
  Trace("version information: " + std::to_string(size) + " bytes");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: ShooterGameServer.exe <input> <trace>\n", stderr);
    return 2;
  }
  g_trace.open(argv[2]);
  std::ifstream input(argv[1]);
  if (!g_trace || !input) {
    std::fputs("ShooterGameServer: cannot open the input or the trace\n", stderr);
    return 2;
  }
  // The host's paths are the program's folder's; so are the operator's.
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  std::filesystem::current_path(std::filesystem::path(program).parent_path());
  standin::host().SetEventPrinter(Trace);
  SayVersion();
  Server server;
  int number = 0;
  try {
    server.Start();
    for (std::string line; std::getline(input, line);) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] != '#') Trace("> " + line);
      server.Run(line);
    }
  } catch (const std::exception& error) {
    Trace("error at line " + std::to_string(number) + ": " + error.what());
    return 2;
  }
  for (const std::string& violation : standin::host().Violations().All()) {
    Trace("violation: " + violation);
  }
  Trace("the server stops");
  return standin::host().Violations().All().empty() ? 0 : 1;
}
