// The game's side of the plugin host: how the game hands the host a chat line, a console line, an
// RCON packet or a second, and starts and stops its plugins. The simulator's own host is the
// stand-in (game_side_standin.cpp); the game program that the real host runs in
// (cmake/arkapi-host/game/) links its own, which goes through the game's functions the host hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct AShooterPlayerController;

namespace mendwell::sim::game {

// The host's plugins and the saved world (`load_world`), in the order the host takes them; the
// host's log sinks are made before. Throws what `load_world` or a plugin's load throws.
void Start(const std::function<void()>& load_world);
// Stops every plugin; the world stays.
void StopPlugins();
// After the world was saved and cleared: `load_world`, then the plugins again.
void Restart(const std::function<void()>& load_world);

void Chat(AShooterPlayerController* player, std::string_view line);
// False when no command took the line; a null player is the server's own console.
bool Console(AShooterPlayerController* player, std::string_view line);
// An RCON command, from a connection that has authenticated unless said otherwise; false when
// no command took it.
bool Rcon(std::string_view line, int32_t id = 1, bool authenticated = true);
// The answers to the latest RCON command.
const std::vector<std::string>& RconAnswers();
// One second of game time.
void Second();
bool IsLoaded(const std::string& plugin);
// Blocks of the game's allocator that the host itself holds (its own FStrings).
size_t HostBlocks();

// Whether the stand-in writes the host's log file: the real host writes its own, under the same
// name, and keeps others from writing it.
bool StandInWritesTheLogFile();

}  // namespace mendwell::sim::game
