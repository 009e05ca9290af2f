// The simulator's save at scale: loading a world whose objects hold many keys, per key.
#include "bench/world_benchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/world_file.h"
#include "standin/control.h"

namespace mendwell::bench {
namespace {

// One container whose object holds `keys` keys the loader does not know, and skips.
std::filesystem::path SaveWithKeys(int64_t keys) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("mendwell-bench-world-" + std::to_string(keys) + ".json");
  std::ofstream out(file, std::ios::binary);
  out << R"({"players": [], "creatures": [], "containers": [{"id": "box")";
  // The comma comes first because "id" is already in the object: two keys add `, "k0": 0, "k1":
  // 1`.
  for (int64_t i = 0; i < keys; ++i) out << ", \"k" << i << "\": " << i;
  out << "}]}\n";
  // The stream closes as the function returns, so the text is flushed before the caller loads the
  // file.
  return file;
}

// Writes the save once, outside the timed loop, and removes it after the last iteration.
void Load(benchmark::State& state) {
  const std::filesystem::path file = SaveWithKeys(state.range(0));
  for (auto _ : state) {
    sim::LoadWorld(file);
    // Clearing sits inside the timed loop, so its cost counts in the per-key figure.
    standin::world().Clear();
  }
  // The rate is keys times iterations over time, and the inversion makes it seconds per key:
  // 10,000 keys in 2 ms give 200 ns.
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove(file);
}

}  // namespace

void RegisterWorldLoads(bool quick) {
  for (int64_t keys : {int64_t{10'000}, int64_t{100'000}}) {
    auto* b = benchmark::RegisterBenchmark("WorldLoad", &Load)->Arg(keys);
    b->Unit(benchmark::kMillisecond);
    if (quick) b->MinTime(0.02);
  }
}

void PrintWorldLoads(const std::function<const double*(const std::string&)>& find) {
  const double* small = find("WorldLoad/10000");
  const double* large = find("WorldLoad/100000");
  if (small == nullptr || large == nullptr) return;
  // Per-key cost stays level if loading is linear, a ratio near 1; quadratic loading would come
  // near 10.
  std::printf(
      "\nA save's object with many keys, per key: %.1f ns at 10,000 keys, %.1f ns at 100,000, "
      "%.2fx the cost at 10,000 (linear in the save's size: within 2x)\n",
      *small, *large, *large / *small);
}

}  // namespace mendwell::bench
