// What the plugin costs on the game thread, measured on the stand-in and set against its floor.
//
// mendwell_bench            every case, sizes up to a million items (a Release build: "bench")
// mendwell_bench --quick    the small sizes with short runs, a few seconds, for CI
// mendwell_bench --runs-only  the cases alone, without the sweeps of the figures printed after
//                            them: for callgrind on one case
//
// Google Benchmark's own flags (--benchmark_filter=...) work as usual. After the runs the
// program prints the ratios that say what the figures mean, and counts allocations per sweep.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bare_sweep/bare_sweep.h"
#include "bench/world_benchmark.h"
#include "config/config.h"
#include "host/game.h"
#include "host/logger.h"
#include "host/string.h"
#include "marking/marks.h"
#include "marking/restore.h"
#include "marking/toggle.h"
#include "marking/tracked_containers.h"
#include "plugin/admin.h"
#include "plugin/registrations.h"
#include "plugin/status.h"
#include "repair/sweep.h"
#include "standin/control.h"
#include "test_support/host_root.h"
#include "test_support/sample_config.h"

// ---- operator new, counted -------------------------------------------------------------------

namespace {
uint64_t heap_allocations = 0;
}  // namespace

void* operator new(size_t size) {
  ++heap_allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Goes through the single-object form, so an array counts as one allocation.
void* operator new[](size_t size) { return operator new(size); }
// Blocks come from malloc, so these forms of delete must all end in free; the sized ones have no
// use for the size.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace {

// Sweep divides its item count by this, so the counts registered for it must be multiples of 100:
// 1,000 items make 10 boxes, and per_item divides by the full 1,000.
constexpr int kItemsPerBox = 100;

const mendwell::testing::HostRoot& Root() {
  static const mendwell::testing::HostRoot root;
  return root;
}

void PrepareConfig() {
  static bool done = false;
  if (done) return;
  done = true;
  Root().WriteConfig(mendwell::testing::kConfig);
  Root().Configure();
  mendwell::ReadConfig();
  mendwell::InitLogger();
}

// The sample config with `settings` added to its "Mendwell" section, until the scope ends.
class ConfigWith {
 public:
  explicit ConfigWith(const std::string& settings) {
    PrepareConfig();
    std::string text(mendwell::testing::kConfig);
    const std::string anchor = R"("ChatCommand": "/mendwell")";
    text.replace(text.find(anchor), anchor.size(), anchor + ", " + settings);
    Root().WriteConfig(text);
    mendwell::ReadConfig();
  }
  ~ConfigWith() {
    Root().WriteConfig(mendwell::testing::kConfig);
    mendwell::ReadConfig();
  }
  ConfigWith(const ConfigWith&) = delete;
  ConfigWith& operator=(const ConfigWith&) = delete;
};

// ---- The world, built once per shape and reused by the cases that share it ----------------------

struct Shape {
  int boxes = 0;
  int items = 0;
  // Carries the mark that the sweeps look for; cases that want unmarked boxes pass "Chest"
  // instead.
  const char* desc = "Chest - Mendwell: ON";
  bool operator==(const Shape& other) const {
    // Compares the text of desc, since equal literals in different places need not share an
    // address.
    return boxes == other.boxes && items == other.items && std::strcmp(desc, other.desc) == 0;
  }
};

struct Built {
  Shape shape;
  std::vector<APrimalStructureItemContainer*> boxes;
  std::vector<UPrimalItem*> items;
};

Built& Current() {
  static Built built;
  return built;
}

// Empties everything that could still refer to the old world: the tracked list, the log and the
// record of what was built. Resetting the record also makes the next World() call build anew.
void ClearWorld() {
  standin::world().ClearCalls();  // first, so that clearing keeps no counts by id
  standin::world().Clear();
  mendwell::TrackedContainers() = mendwell::TrackedList();
  standin::host().Log().Clear();
  Current() = {};
}

const Built& World(const Shape& shape) {
  PrepareConfig();
  Built& built = Current();
  // A matching world is reused as the last case left it, with its damage and tracking. The box
  // check keeps the empty initial record from passing as a built world.
  if (built.shape == shape && !built.boxes.empty()) return built;
  // The reference taken above stays valid, because ClearWorld assigns to the same static object
  // rather than replacing it.
  ClearWorld();
  built.shape = shape;
  standin::World& world = standin::world();
  for (int b = 0; b < shape.boxes; ++b) {
    // Gives boxes ids such as "b3" and their items "b3.17", so no two objects share one.
    const std::string id = "b" + std::to_string(b);
    auto* box = world.AddContainer(id, {.desc = shape.desc});
    for (int i = 0; i < shape.items; ++i) {
      built.items.push_back(world.AddItem(box, id + "." + std::to_string(i)));
    }
    built.boxes.push_back(box);
  }
  return built;
}

void TrackAll(const Built& built) {
  // Starts from an empty list, so repeated calls leave one entry per box instead of adding to the
  // last case's.
  mendwell::TrackedContainers() = mendwell::TrackedList();
  for (auto* box : built.boxes) mendwell::Track(box);
}

// Whole items need nothing; damaged ones are asked for and queued, so every run starts afresh.
void SetDamage(const Built& built, bool damaged) {
  for (UPrimalItem* item : built.items) {
    item->Durability = damaged ? 10 : item->MaxDurability;
    // The sweeps pass over an item whose repairing bit is set, so a bit left from the last run
    // would turn a damaged item into a skipped one.
    item->Flags &= ~(1u << UPrimalItem::kRepairingBit);
  }
  // Resets the count alone; the array keeps its storage, so refilling the queue need not allocate
  // again.
  for (auto* box : built.boxes) box->MyInventoryComponent->ItemCraftQueueEntries.ArrayNum = 0;
}

// ---- The same calls, made without the plugin ------------------------------------------------

// The floor of the by-name rule: every member resolved once, then the same game calls.
void FloorSweep() {
  const mendwell::TrackedList& list = mendwell::TrackedContainers();
  mendwell::testing::FloorSweep(list.begin(), list.Num());
}

// The same by-name calls as the plugin makes, with nothing of the plugin's around them.
void BareSweep() {
  const mendwell::TrackedList& list = mendwell::TrackedContainers();
  mendwell::testing::BareSweep(list.begin(), list.Num());
}

// ---- The cases -------------------------------------------------------------------------------

// Seconds per `unit`, which the reporter turns into nanoseconds.
benchmark::Counter Per(double units) {
  // The library multiplies the units by the iterations, divides by the time and inverts the
  // result. With 1,000 units and 50 iterations in 0.01 s, that is 5,000,000 per second, inverted
  // to 2e-7 s, or 200 ns per unit.
  return benchmark::Counter(
      units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sweep(benchmark::State& state, bool damaged, void (*sweep)()) {
  const int items = static_cast<int>(state.range(0));
  const Built& built = World({.boxes = items / kItemsPerBox, .items = kItemsPerBox});
  TrackAll(built);
  SetDamage(built, damaged);
  for (auto _ : state) {
    // A damaged run leaves repairs behind, so the damage is put back outside the timing before
    // each one. Whole items need no such reset.
    if (damaged) {
      state.PauseTiming();
      SetDamage(built, true);
      state.ResumeTiming();
    }
    sweep();
  }
  state.counters["per_item"] = Per(items);
}

// The plugin's own sweep, with storage kept from run to run as the loaded plugin keeps it.
void PluginSweep() {
  static mendwell::Sweeper sweeper;
  sweeper.Run();
}

void Stale(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const Built& built = World({.boxes = boxes, .items = 0, .desc = "Chest"});
  for (auto _ : state) {
    state.PauseTiming();
    // Tracks all the boxes again outside the timing, so each iteration starts with a full list of
    // unmarked boxes. They hold no items, which leaves the cost of the entries themselves.
    TrackAll(built);
    state.ResumeTiming();
    PluginSweep();
  }
  state.counters["per_entry"] = Per(boxes);
}

void Restore(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const Built& built = World({.boxes = boxes, .items = 0});
  for (auto _ : state) {
    state.PauseTiming();
    // Each restore starts from an empty list and an empty log; otherwise later iterations would
    // meet the entries and lines of earlier ones.
    mendwell::TrackedContainers() = mendwell::TrackedList();
    standin::host().Log().Clear();
    state.ResumeTiming();
    mendwell::RestoreTrackedContainers();
  }
  state.counters["per_box"] = Per(boxes);
  (void)built;
}

// Off and on again for the box in the middle of the list: one switch-off and one switch-on.
void Toggle(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const Built& built = World({.boxes = boxes, .items = 0, .desc = "Chest"});
  TrackAll(built);
  standin::World& world = standin::world();
  static AShooterPlayerController* player = nullptr;
  if (player == nullptr || world.Find("player") == nullptr) player = world.AddPlayer("player");
  world.Aim(player, built.boxes[static_cast<size_t>(boxes / 2)]);
  int done = 0;
  mendwell::ListBookmark sweep_bookmark;
  for (auto _ : state) {
    mendwell::ToggleRepairCommand(player, mendwell::BookmarkToMove(sweep_bookmark));
    mendwell::ToggleRepairCommand(player, mendwell::BookmarkToMove(sweep_bookmark));
    if (++done % 1024 == 0) {
      state.PauseTiming();
      player->Replies.clear();
      state.ResumeTiming();
    }
  }
  player->Replies.clear();
  state.counters["per_toggle"] = Per(2);
}

// The same with "MaxBoxesPerTeam" set, for a player it holds: the switch on checks the cap.
void CappedToggle(benchmark::State& state) {
  const ConfigWith capped(R"("MaxBoxesPerTeam": 1000000)");
  Toggle(state);
}

// "Mendwell.Off all" with every box marked and listed; the marks are put back between runs.
void OffAll(benchmark::State& state) {
  const int boxes = static_cast<int>(state.range(0));
  const Built& built = World({.boxes = boxes, .items = 0});
  standin::World& world = standin::world();
  mendwell::host::String command = mendwell::host::String::FromEngineName("Mendwell.Off all");
  mendwell::Sweeper sweeper;
  const mendwell::Registrations registered;
  for (auto _ : state) {
    state.PauseTiming();
    for (auto* box : built.boxes) world.Rename(box, built.shape.desc);
    TrackAll(built);
    standin::host().Log().Clear();
    state.ResumeTiming();
    mendwell::OffCommand({command.Ptr(), nullptr, false, sweeper, registered}).OnConsole(nullptr);
  }
  state.counters["per_box"] = Per(boxes);
}

void List(benchmark::State& state) {
  const Built& built = World({.boxes = static_cast<int>(state.range(0)), .items = 0});
  TrackAll(built);
  for (auto _ : state) benchmark::DoNotOptimize(mendwell::ListLines());
}

void Status(benchmark::State& state) {
  const Built& built = World({.boxes = static_cast<int>(state.range(0)), .items = 0});
  TrackAll(built);
  const mendwell::Sweeper sweeper;
  const mendwell::Registrations registered;
  for (auto _ : state) benchmark::DoNotOptimize(mendwell::StatusText(sweeper, registered));
}

void FunctionLookup(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(GetAddress("UPrimalItem.MeetRepairingRequirements"));
}

void FieldLookup(benchmark::State& state) {
  const Built& built = World({.boxes = 1, .items = 1});
  const UPrimalItem* item = built.items.front();
  for (auto _ : state) benchmark::DoNotOptimize(GetAddress(item, "UPrimalItem.ItemID"));
}

void BitLookup(benchmark::State& state) {
  const Built& built = World({.boxes = 1, .items = 1});
  // A pointer to const selects the const void* overload of GetBitField; the LPVOID one cannot take
  // it.
  const UPrimalItem* item = built.items.front();
  for (auto _ : state) benchmark::DoNotOptimize(GetBitField(item, "UPrimalItem.bIsRepairing"));
}

void Register(bool quick) {
  const std::vector<int64_t> items = quick
                                         ? std::vector<int64_t>{1'000, 10'000}
                                         : std::vector<int64_t>{1'000, 10'000, 100'000, 1'000'000};
  const std::vector<int64_t> stale = quick ? std::vector<int64_t>{1'000, 10'000}
                                           : std::vector<int64_t>{1'000, 5'000, 10'000, 50'000};
  const std::vector<int64_t> restore =
      quick ? std::vector<int64_t>{10'000} : std::vector<int64_t>{10'000, 100'000};
  const int64_t toggle = quick ? 10'000 : 100'000;
  const auto tune = [quick](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
    if (quick) b->MinTime(0.02);
  };

  struct Way {
    const char* name;
    void (*sweep)();
  };
  const Way ways[] = {{"plugin", &PluginSweep}, {"floor", &FloorSweep}, {"bare", &BareSweep}};
  for (int64_t n : items) {
    for (bool damaged : {false, true}) {
      for (const Way& way : ways) {
        const std::string name =
            std::string("Sweep/") + (damaged ? "damaged/" : "whole/") + way.name;
        tune(benchmark::RegisterBenchmark(name.c_str(), &Sweep, damaged, way.sweep)->Arg(n));
      }
    }
  }
  for (int64_t n : stale) tune(benchmark::RegisterBenchmark("StaleEntries", &Stale)->Arg(n));
  for (int64_t n : restore) tune(benchmark::RegisterBenchmark("Restore", &Restore)->Arg(n));
  tune(benchmark::RegisterBenchmark("Toggle", &Toggle)->Arg(toggle));
  tune(benchmark::RegisterBenchmark("Toggle/capped", &CappedToggle)->Arg(toggle));
  for (int64_t n : restore) {
    tune(benchmark::RegisterBenchmark("Admin/off_all", &OffAll)->Arg(n));
    tune(benchmark::RegisterBenchmark("Admin/list", &List)->Arg(n));
    tune(benchmark::RegisterBenchmark("Admin/status", &Status)->Arg(n));
  }
  for (auto* b : {benchmark::RegisterBenchmark("Lookup/function", &FunctionLookup),
                  benchmark::RegisterBenchmark("Lookup/field", &FieldLookup),
                  benchmark::RegisterBenchmark("Lookup/bit", &BitLookup)}) {
    b->Unit(benchmark::kNanosecond);
    if (quick) b->MinTime(0.02);
  }
}

// ---- What the figures mean -------------------------------------------------------------------

// Keeps each run's cost per unit (item, entry, box, toggle, lookup) in nanoseconds.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Averages and other aggregates are left out, as are failed runs. When a case is repeated,
      // the last repetition is the one kept.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Converts from the run's own unit: 2.5 microseconds becomes 2.5 * 1e9 / 1e6 = 2,500 ns.
      // This stands for cases without a "per_" counter, such as the lookups.
      double ns = run.GetAdjustedRealTime() *
                  benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                  benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& [name, counter] : run.counters) {
        // These counters hold seconds per unit, so 2e-7 becomes 200 ns and replaces the time of
        // the whole iteration.
        if (name.rfind("per_", 0) == 0) ns = counter.value * 1e9;
      }
      // Named without the run's settings ("/min_time:..."), as the cases were registered.
      const auto& name = run.run_name;
      // Builds keys such as "Sweep/whole/plugin/1000", or "Lookup/field" for a case without an
      // argument.
      ns_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] = ns;
    }
  }

  // Null means the case did not run, for instance because of a filter or --quick. The pointer
  // stays good while more results arrive, since a std::map does not move its entries.
  const double* Find(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, double> ns_;
};

void PrintRatios(const Collector& c, bool quick) {
  std::printf(
      "\nThe sweep per item: the plugin against the same calls with every member resolved "
      "once (floor: what the by-name rule costs) and against the same by-name calls with "
      "no plugin code around them (bare: what the plugin's own code adds)\n");
  std::printf("%-8s %9s %12s %12s %12s %14s %13s\n", "items", "kind", "plugin ns", "floor ns",
              "bare ns", "plugin/floor", "plugin/bare");
  for (const char* n : {"1000", "10000", "100000", "1000000"}) {
    for (const char* kind : {"whole", "damaged"}) {
      const std::string base = std::string("Sweep/") + kind + "/";
      const double* plugin = c.Find(base + "plugin/" + n);
      const double* floor = c.Find(base + "floor/" + n);
      const double* bare = c.Find(base + "bare/" + n);
      if (plugin == nullptr || floor == nullptr || bare == nullptr) continue;
      std::printf("%-8s %9s %12.1f %12.1f %12.1f %14.2f %13.2f\n", n, kind, *plugin, *floor, *bare,
                  *plugin / *floor, *plugin / *bare);
    }
  }

  std::printf("\nStale entries: every tracked box lost its mark at once; one sweep, per entry\n");
  const double* first = nullptr;
  for (const char* n : {"1000", "5000", "10000", "50000"}) {
    const double* ns = c.Find(std::string("StaleEntries/") + n);
    if (ns == nullptr) continue;
    if (first == nullptr) first = ns;
    std::printf("%-8s %10.1f ns per entry, %5.2fx the cost at 1000 (linear: within 2x)\n", n, *ns,
                *ns / *first);
  }

  std::printf("\nStartup restore, per box in the world (all marked)\n");
  for (const char* n : {"10000", "100000"}) {
    if (const double* ns = c.Find(std::string("Restore/") + n)) {
      std::printf("%-8s %10.1f ns per box, %8.2f ms in all\n", n, *ns, *ns * std::atof(n) / 1e6);
    }
  }
  const std::string toggle = quick ? "Toggle/10000" : "Toggle/100000";
  if (const double* ns = c.Find(toggle)) {
    std::printf("\nToggle with %s tracked boxes: %.1f us per switch (one pass over the list)\n",
                toggle.c_str() + 7, *ns / 1e3);
  }
  if (const double* ns = c.Find(toggle.substr(0, 6) + "/capped" + toggle.substr(6))) {
    std::printf("The same with a cap, for a player it holds: %.1f us per switch\n", *ns / 1e3);
  }
  std::printf("\nThe admin commands, per call, with every box listed and marked\n");
  for (const char* n : {"10000", "100000"}) {
    const double* off = c.Find(std::string("Admin/off_all/") + n);
    const double* list = c.Find(std::string("Admin/list/") + n);
    const double* status = c.Find(std::string("Admin/status/") + n);
    if (off == nullptr || list == nullptr || status == nullptr) continue;
    std::printf(
        "%-8s Mendwell.Off all %9.3f ms, Mendwell.List %9.3f ms, Mendwell.Status %9.3f us\n", n,
        *off * std::atof(n) / 1e6, *list / 1e6, *status / 1e3);
  }
  const double* function = c.Find("Lookup/function");
  const double* field = c.Find("Lookup/field");
  const double* bit = c.Find("Lookup/bit");
  if (function && field && bit) {
    std::printf(
        "\nOne name lookup on the stand-in (close to a real host's): function %.1f ns, "
        "field %.1f ns, bit field %.1f ns. A whole item takes four, a damaged one eight.\n",
        *function, *field, *bit);
  }
}

// Allocations per sweep once the sweep has run before: none per item or box is the aim.
void PrintAllocations() {
  std::printf("\nAllocations per sweep (game allocator / operator new), after one sweep to warm\n");
  struct Case {
    const char* name;
    Shape shape;
    bool damaged;
  };
  // The shapes vary boxes and items separately, so an allocation made per box shows up apart from
  // one made per item.
  const Case cases[] = {{"100 boxes x 100 whole items", {.boxes = 100, .items = 100}, false},
                        {"1000 boxes x 1 whole item", {.boxes = 1000, .items = 1}, false},
                        {"100 boxes x 100 damaged items", {.boxes = 100, .items = 100}, true}};
  for (const Case& c : cases) {
    const Built& built = World(c.shape);
    TrackAll(built);
    SetDamage(built, c.damaged);
    // Lets the storage that is kept between sweeps grow to this shape before anything is counted.
    PluginSweep();
    constexpr int kSweeps = 10;
    uint64_t game = 0;
    uint64_t heap = 0;
    for (int i = 0; i < kSweeps; ++i) {
      // Must come before the counters are read, so that nothing done while resetting is charged to
      // the sweep.
      SetDamage(built, c.damaged);
      const uint64_t game_before = standin::allocator().Taken();
      const uint64_t heap_before = heap_allocations;
      PluginSweep();
      game += standin::allocator().Taken() - game_before;
      heap += heap_allocations - heap_before;
    }
    // Prints the mean of the ten sweeps, so 3 allocations in all show as 0.3.
    std::printf("%-30s %8.1f / %8.1f\n", c.name, static_cast<double>(game) / kSweeps,
                static_cast<double>(heap) / kSweeps);
  }
  std::printf(
      "A damaged item costs the stand-in one operator new of its own: the text of its "
      "\"repair started\" event. The plugin allocates nothing per item or box.\n");
}

// A box of `damaged` items whose repairs take 600 s, after `queued` items already under repair.
APrimalStructureItemContainer* BigBox(int damaged, int queued = 0) {
  ClearWorld();
  standin::World& world = standin::world();
  auto* box = world.AddContainer("big", {.desc = "Chest - Mendwell: ON"});
  for (int i = 0; i < damaged; ++i) {
    world.AddItem(box, "d" + std::to_string(i), {.durability = 10, .seconds = 600});
  }
  for (int i = 0; i < queued; ++i) {
    world.Queue(box, world.AddItem(box, "q" + std::to_string(i),
                                   {.durability = 10, .repairing = true, .seconds = 600}));
  }
  // Room in the queue for every repair to come: the stand-in moves a growing game array whole, as
  // the game may, within the one repair that grows it, which is the game's time and not the
  // plugin's budget.
  std::vector<UPrimalItem*> damaged_items = world.Items(box);
  for (int i = 0; i < damaged; ++i) world.Queue(box, damaged_items[static_cast<size_t>(i)]);
  box->MyInventoryComponent->ItemCraftQueueEntries.ArrayNum = queued;
  // The stand-in counts each member's calls per object, its counts made as long as the world at
  // a member's first call: a sweep of one more box makes them now, so that the big box's first
  // sweep is timed on the plugin's work and the game's, not on the stand-in's.
  auto* warm = world.AddContainer("warm", {.desc = "Chest - Mendwell: ON"});
  world.AddItem(warm, "w", {.durability = 10});
  mendwell::Track(warm);
  mendwell::Sweeper().Run();
  mendwell::TrackedContainers() = mendwell::TrackedList();
  mendwell::Track(box);
  return box;
}

int32_t Queued(const APrimalStructureItemContainer* box) {
  return box->MyInventoryComponent->ItemCraftQueueEntries.ArrayNum;
}

// One sweep on the steady clock, in milliseconds.
double TimedSweep(mendwell::Sweeper& sweeper) {
  const int64_t start = mendwell::SteadyClock();
  sweeper.Run();
  return static_cast<double>(mendwell::SteadyClock() - start) / 1e6;
}

// The budget inside one big box, whatever its size and its queue: each sweep should end within
// about the budget plus one item.
void PrintBigBoxes() {
  const ConfigWith budget(R"("SweepBudgetMs": 5)");
  std::printf("\nOne big box under a 5 ms budget (real time; each sweep should take about 5 ms)\n");
  {
    auto* box = BigBox(100'000);
    mendwell::Sweeper sweeper;
    double slowest = 0;
    int sweeps = 0;
    // Until every repair is queued, and as many again over items all under repair.
    for (int after = 0; after < 20 && sweeps < 5'000; ++sweeps) {
      slowest = std::max(slowest, TimedSweep(sweeper));
      if (Queued(box) == 100'000) ++after;
    }
    std::printf("100,000 items, 600 s repairs: slowest of %d sweeps %.3f ms, %d repairs queued\n",
                sweeps, slowest, Queued(box));
  }
  {
    auto* box = BigBox(1'000'000);
    mendwell::Sweeper sweeper;
    const double ms = TimedSweep(sweeper);
    std::printf("1,000,000 items: the first sweep %.3f ms, %d repairs asked\n", ms, Queued(box));
  }
  for (const auto& [damaged, queued] :
       {std::pair{200'000, 250'000}, std::pair{20'000, 1'000'000}}) {
    auto* box = BigBox(damaged, queued);
    mendwell::Sweeper sweeper;
    constexpr int kSweeps = 10;
    const int32_t before = Queued(box);
    const double first = TimedSweep(sweeper);
    double slowest = 0;
    for (int i = 1; i < kSweeps; ++i) slowest = std::max(slowest, TimedSweep(sweeper));
    std::printf(
        "%d repairs queued, %d damaged items before them: %.1f repairs a sweep; the first %.3f "
        "ms, the slowest after it %.3f ms\n",
        queued, damaged, static_cast<double>(Queued(box) - before) / kSweeps, first, slowest);
  }
  ClearWorld();
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  bool runs_only = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--runs-only") == 0) {
      runs_only = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  Register(quick);
  mendwell::bench::RegisterWorldLoads(quick);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  if (runs_only) {
    ClearWorld();
    benchmark::Shutdown();
    return 0;
  }
  PrintRatios(collector, quick);
  mendwell::bench::PrintWorldLoads(
      [&collector](const std::string& name) { return collector.Find(name); });
  PrintAllocations();
  if (!quick) PrintBigBoxes();
  ClearWorld();
  benchmark::Shutdown();
  return 0;
}
