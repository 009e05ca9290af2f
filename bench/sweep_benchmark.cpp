// The repair sweep runs every second on the game thread: its cost per call, by list size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/config.h"
#include "marking/tracked_containers.h"
#include "repair/sweep.h"
#include "standin/control.h"

namespace {

void PrepareConfig() {
  const auto root = std::filesystem::temp_directory_path() / "mendwell-bench";
  std::filesystem::create_directories(root / "ArkApi/Plugins/Mendwell");
  std::ofstream(root / "ArkApi/Plugins/Mendwell/config.json")
      << R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"}, "Messages": {}})";
  standin::HostOptions options;
  options.current_dir = root.string();
  standin::host().Configure(options);
  mendwell::ReadConfig();
}

// Tracked boxes full of whole items: the steady state of a server, where nothing needs repair.
void BM_SweepOverWholeItems(benchmark::State& state) {
  PrepareConfig();
  standin::World& world = standin::world();
  world.Clear();
  const auto boxes = static_cast<int>(state.range(0));
  const auto items = static_cast<int>(state.range(1));
  for (int b = 0; b < boxes; ++b) {
    auto* box = world.AddContainer("box" + std::to_string(b), {.desc = "Chest - Mendwell: ON"});
    for (int i = 0; i < items; ++i)
      world.AddItem(box, "item" + std::to_string(b) + "." + std::to_string(i));
    mendwell::Track(box);
  }
  for (auto _ : state) mendwell::RepairSweep();
  state.counters["items"] = static_cast<double>(boxes * items);
  mendwell::TrackedContainers() = mendwell::TrackedList();
  world.Clear();
  world.ClearCalls();
}
BENCHMARK(BM_SweepOverWholeItems)->Args({10, 20})->Args({100, 20})->Args({100, 100});

}  // namespace

BENCHMARK_MAIN();
