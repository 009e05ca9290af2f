// The game's side of the stand-in host: the simulator hands each line, packet and second to the
// stand-in directly.
#include "sim/game_side.h"

#include "standin/control.h"
#include "standin/plugins.h"

namespace mendwell::sim::game {

// As the host's hook of the engine's init: the plugins, then the host's own commands, and only
// then the world; the game mode's begin-play once the world is loaded turns the status Ready.
void Start(const std::function<void()>& load_world) {
  standin::LoadAllPlugins();
  standin::AddPluginCommands();
  load_world();
  standin::host().BeginPlay();
}

void StopPlugins() { standin::UnloadAllPlugins(); }

void Restart(const std::function<void()>& load_world) {
  standin::LoadAllPlugins();
  load_world();
  standin::host().BeginPlay();
}

void Chat(AShooterPlayerController* player, std::string_view line) {
  standin::host().Registry().Chat(player, line);
}

bool Console(AShooterPlayerController* player, std::string_view line) {
  return standin::host().Registry().Console(player, line);
}

bool Rcon(std::string_view line, int32_t id, bool authenticated) {
  return standin::host().Rcon().Send(line, id, authenticated);
}

const std::vector<std::string>& RconAnswers() { return standin::host().Rcon().Answers(); }

void Second() { standin::host().Timer().Advance(1); }

bool IsLoaded(const std::string& plugin) { return standin::host().Modules().IsLoaded(plugin); }

// The stand-in's host keeps nothing in the game's memory.
size_t HostBlocks() { return 0; }

bool StandInWritesTheLogFile() { return true; }

}  // namespace mendwell::sim::game
