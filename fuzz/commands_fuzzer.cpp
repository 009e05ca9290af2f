// Fuzzes what players and operators type: each line of the input goes to a player's console, to an
// admin's, over RCON and into chat, with boxes of two teams switched on. Nothing may crash or leak
// game memory, and a player who is not an admin never switches a box off from the console.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/harness.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "standin/control.h"
#include "test_support/host_root.h"
#include "test_support/sample_config.h"

namespace {

using mendwell::fuzz::Finding;

// The lines of the input, at most a few: the commands each read one line, so more only repeat.
// A line the game hands on ends at its first NUL, as the engine's strings do.
std::vector<std::string_view> Lines(std::string_view text) {
  constexpr size_t kMostLines = 8;
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < kMostLines) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    lines.push_back(line.substr(0, line.find('\0')));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// Runs a handler the host calls; the plugin's own guards catch what it throws, so nothing may
// come out.
template <typename F>
void Typed(std::string_view where, F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    Finding(std::string(where) + " let an exception out: " + error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  standin::HostControl& host = standin::FreshHost();
  standin::World& world = standin::world();
  const mendwell::testing::HostRoot root(mendwell::fuzz::Scratch() / "root");
  root.Configure();
  mendwell::fuzz::WriteFile(root.ConfigFile(), mendwell::testing::kConfig);
  const size_t blocks_at_start = standin::allocator().LiveBlocks();

  AShooterPlayerController* player = world.AddPlayer("player");
  AShooterPlayerController* admin = world.AddPlayer("admin");
  world.SetAdmin(admin, true);
  host.BeginPlay();
  try {
    mendwell::Load();
  } catch (const std::exception& error) {
    Finding(std::string("the sample configuration does not load: ") + error.what());
  }
  Typed("the restore", [&] { host.Timer().Advance(1); });  // before anything is switched on
  const std::string chat = host.Registry().ChatCommands().front();
  for (const auto& [id, team] :
       {std::pair{"vault", 7}, std::pair{"shelf", 7}, std::pair{"chest", 8}}) {
    APrimalStructureItemContainer* box = world.AddContainer(id, {.desc = id, .team = team});
    world.AddItem(box, std::string(id) + ".pick", {.durability = 20});
    world.SetTeam(player, team);
    world.Aim(player, box);
    // A second apart: the host drops a player's line within a second of their last.
    Typed("a second", [&] { host.Timer().Advance(1); });
    Typed("the chat command", [&] { host.Registry().Chat(player, chat); });
  }
  world.SetTeam(player, 7);

  for (std::string_view line : Lines(mendwell::fuzz::AsText(data, size))) {
    const int32_t tracked = mendwell::TrackedContainers().Num();
    Typed("a player's console", [&] { host.Registry().Console(player, line); });
    if (mendwell::TrackedContainers().Num() < tracked) {
      Finding("a player who is not an admin switched boxes off from the console");
    }
    Typed("an admin's console", [&] { host.Registry().Console(admin, line); });
    Typed("RCON", [&] { host.Rcon().Send(line); });
    Typed("chat", [&] { host.Registry().Chat(player, line); });
    Typed("a sweep", [&] { host.Timer().Advance(1); });
  }

  mendwell::Unload();
  world.Clear();
  mendwell::fuzz::CheckUnloaded(blocks_at_start);
  return 0;
}
