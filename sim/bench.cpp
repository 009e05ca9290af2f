// mendwell-sim bench: the plugin's sweep timed on a world of the operator's size.
#include "sim/bench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "bare_sweep/bare_sweep.h"
#include "sim/game_side.h"
#include "sim/root.h"
#include "sim/server.h"
#include "sim/terminal.h"
#include "standin/control.h"
#include "standin/plugins.h"

namespace mendwell::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Beyond these a run takes more memory or time than any server's judgement needs.
constexpr int64_t kMostItems = 20'000'000;
constexpr int64_t kMostSweeps = 1000;

// The defaults stand for arguments that are left out, and kBenchUsage quotes the same figures, so
// a change here needs one there. With none given, a run has 1000 boxes of 300 items, 300,000 in
// all.
struct BenchOptions {
  int64_t boxes = 1000;
  int64_t items = 300;
  int64_t damaged_percent = 10;
  int64_t sweeps = 5;
};

// Takes plain digits only, so "-5", "+5" and "5k" give nullopt, as does an empty text. The limit
// of 12 digits keeps the value below 10^12, so the multiplication below cannot overflow an
// int64_t.
std::optional<int64_t> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Throws std::invalid_argument with the reason.
BenchOptions ParseOptions(const std::vector<std::string>& args) {
  BenchOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    // Each option names the field to fill and its own range; the shared code after the chain then
    // reads and checks the number once for all of them. An option given twice keeps the later
    // value.
    int64_t* target = nullptr;
    int64_t least = 1;
    int64_t most = kMostItems;
    if (args[i] == "--boxes") {
      target = &options.boxes;
    } else if (args[i] == "--items") {
      target = &options.items;
      least = 0;
    } else if (args[i] == "--damaged") {
      target = &options.damaged_percent;
      least = 0;
      most = 100;
    } else if (args[i] == "--sweeps") {
      target = &options.sweeps;
      most = kMostSweeps;
    } else {
      throw std::invalid_argument(fmt::format("unknown argument \"{}\"", args[i]));
    }
    if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a number");
    // Moves `i` on to the number, which is why the error message below finds the option's name at
    // args[i - 1].
    const std::optional<int64_t> value = WholeNumber(args[++i]);
    if (!value || *value < least || *value > most) {
      throw std::invalid_argument(fmt::format("{} takes a whole number from {} to {}, not \"{}\"",
                                              args[i - 1], least, most, args[i]));
    }
    *target = *value;
  }
  // Tested after the loop because either factor may come last or keep its default: "--boxes
  // 100000" alone makes 30,000,000 items and is refused. Each factor is at most 20,000,000 by now,
  // so the product stays within 4 * 10^14 and cannot overflow.
  if (options.boxes * options.items > kMostItems) {
    throw std::invalid_argument(fmt::format("{} boxes of {} items are more than {} items",
                                            options.boxes, options.items, kMostItems));
  }
  return options;
}

// One line that shows how far a long phase is; redrawn in place on a terminal, else written once
// at the end of the phase.
class Progress {
 public:
  Progress(std::ostream& err, std::string what, int64_t total)
      : err_(err), what_(std::move(what)), total_(total), live_(StderrIsTerminal()) {}

  // Redraws at most once in 100 ms, so that printing adds little to the phase being timed; the
  // last step gets past that limit, so the line ends on the full count.
  void Step(int64_t done) {
    if (!live_ || (done != total_ && Clock::now() - last_ < std::chrono::milliseconds(100))) return;
    last_ = Clock::now();
    err_ << fmt::format("\r{}: {}/{}", what_, done, total_) << std::flush;
  }

  double Finish() {
    // Counts from the construction of the object, so a Progress has to be created right before its
    // phase begins. The line shows the total as done whatever the last Step said.
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    err_ << fmt::format("{}{}: {}/{} in {:.2f} s\n", live_ ? "\r" : "", what_, total_, total_,
                        seconds)
         << std::flush;
    return seconds;
  }

 private:
  // Held by reference: the stream has to outlive this object.
  std::ostream& err_;
  std::string what_;
  int64_t total_;
  bool live_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_{};
};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct Sweeps {
  std::vector<double> ms;

  // Sorts a copy, so `ms` keeps the order of the rounds. With an even count it takes the upper of
  // the two middle values: for 4 rounds, the third smallest. No rounds give 0.
  double Median() const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double Most() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// The items each round wears down: an even spread of the share over the whole world.
std::vector<UPrimalItem*> DamagedShare(const std::vector<APrimalStructureItemContainer*>& boxes,
                                       int64_t percent) {
  std::vector<UPrimalItem*> share;
  int64_t index = 0;
  for (const APrimalStructureItemContainer* box : boxes) {
    for (UPrimalItem* item : standin::world().Items(box)) {
      // Picks an item where the running share reaches the next whole number. At 10 percent, index
      // 9 gives 100 / 100 = 1 against 90 / 100 = 0 and is taken, then index 19, and so on. The
      // index runs on from box to box, so small boxes are not rounded down one by one; a world of
      // 9 items at 10 percent yields an empty share.
      if ((index + 1) * percent / 100 != index * percent / 100) share.push_back(item);
      ++index;
    }
  }
  return share;
}

// Counts the items whose repairing bit is set, which tells how many repairs a sweep asked for as
// long as it is called before the next second finishes them.
size_t RepairsUnderWay(const std::vector<UPrimalItem*>& items) {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const UPrimalItem* i) {
    return ((i->Flags >> UPrimalItem::kRepairingBit) & 1u) != 0;
  }));
}

// The ways a sweep is timed, each in the same world: the plugin's own (one second of game time,
// its timer's sweep), the same game calls with every member resolved once (floor), and the same
// by-name calls with none of the plugin's code around them (bare).
enum Way { kPlugin, kFloor, kBare, kWays };
constexpr const char* kWayNames[kWays] = {"plugin", "floor", "bare"};

struct Timings {
  Sweeps ways[kWays];
  double Ratio(Way over, Way under) const {
    return ways[under].Median() > 0 ? ways[over].Median() / ways[under].Median() : 0.0;
  }
};

void PrintTimings(std::ostream& out, const std::string& what, const Timings& timings,
                  bool with_floor, const BenchOptions& options) {
  const auto per_item = [&options](double ms) {
    const int64_t items = options.boxes * options.items;
    return items > 0 ? ms * 1e6 / static_cast<double>(items) : 0.0;
  };
  out << "  " << what << ":\n";
  for (int way = 0; way < kWays; ++way) {
    if (way == kFloor && !with_floor) continue;
    const Sweeps& sweeps = timings.ways[way];
    out << fmt::format("    {:<7} {:8.2f} ms (most {:.2f}), {:.0f} ns per item\n", kWayNames[way],
                       sweeps.Median(), sweeps.Most(), per_item(sweeps.Median()));
  }
  out << fmt::format("    plugin/bare {:.2f}", timings.Ratio(kPlugin, kBare));
  if (with_floor) out << fmt::format(", plugin/floor {:.2f}", timings.Ratio(kPlugin, kFloor));
  out << "\n";
}

int Bench(const BenchOptions& options, std::ostream& out, std::ostream& err) {
  const int64_t items = options.boxes * options.items;
  out << fmt::format(
             "Mendwell bench: {} boxes of {} items ({} items), {}% of them damaged, {} rounds\n",
             options.boxes, options.items, items, options.damaged_percent, options.sweeps)
      << std::flush;

  TemporaryRoot root;
  Server server(root.Path());
  server.Start();
  // A line per repair would cost more than the sweep it reports.
  standin::host().SetEventPrinter(nullptr);
  standin::World& world = standin::world();
  standin::HostControl& host = standin::host();
  if (!game::IsLoaded(kPluginName)) throw std::runtime_error("the plugin did not load");
  game::Second();  // the plugin's start-up restore, over an empty world

  std::vector<APrimalStructureItemContainer*> boxes;
  boxes.reserve(static_cast<size_t>(options.boxes));
  Progress building(err, "building the world (boxes)", options.boxes);
  for (int64_t i = 0; i < options.boxes; ++i) {
    standin::ContainerSetup setup;
    setup.desc = "Storage box";
    setup.box = fmt::format("Box {}", i + 1);
    APrimalStructureItemContainer* box = world.AddContainer(fmt::format("box{}", i + 1), setup);
    for (int64_t j = 0; j < options.items; ++j) world.AddItem(box, fmt::format("item{}", j + 1));
    boxes.push_back(box);
    building.Step(i + 1);
  }
  building.Finish();

  // A player to each box: a host drops a player's chat line within a second of the last.
  Progress switching(err, "switching the boxes on (chat)", options.boxes);
  for (size_t i = 0; i < boxes.size(); ++i) {
    AShooterPlayerController* player = world.AddPlayer(fmt::format("operator{}", i + 1));
    world.Aim(player, boxes[i]);
    game::Chat(player, "/mendwell");
    switching.Step(static_cast<int64_t>(i + 1));
  }
  const double switch_seconds = switching.Finish();
  const auto on = std::count_if(boxes.begin(), boxes.end(), [&](const auto* box) {
    return world.DescriptiveName(box).find("Mendwell: ON") != std::string::npos;
  });
  if (on != options.boxes) {
    throw std::runtime_error(
        fmt::format("only {} of {} boxes were switched on", on, options.boxes));
  }

  // The same boxes for the floor's and the bare calls, in the order the plugin tracks them.
  std::vector<FWeakObjectPtr> entries;
  entries.reserve(boxes.size());
  for (const APrimalStructureItemContainer* box : boxes) entries.push_back(world.MakeWeak(box));
  const auto count = static_cast<int32_t>(entries.size());

  const std::vector<UPrimalItem*> share = DamagedShare(boxes, options.damaged_percent);
  // The floor resolves its members from the first box's first item.
  const bool with_floor = options.items > 0;
  const auto sweep = [&](Way way) {
    const Clock::time_point start = Clock::now();
    if (way == kPlugin) game::Second();
    if (way == kFloor) mendwell::testing::FloorSweep(entries.data(), count);
    if (way == kBare) mendwell::testing::BareSweep(entries.data(), count);
    return Milliseconds(Clock::now() - start);
  };
  const auto damage = [&share] {
    for (UPrimalItem* item : share) item->Durability = item->MaxDurability / 2;
  };
  // Repairs take a second: the next one finishes what a sweep asked for, and the world is whole
  // again, with no repair under way, as each timing starts.
  const auto settle = [] { game::Second(); };
  Timings whole;
  Timings repairing;
  size_t requested = 0;
  // Every way in turn, in an order turned from round to round, so that none is always the one
  // after the game's repairs, or the first on a cold cache.
  const auto in_turn = [with_floor](int64_t round, const auto& time) {
    for (int step = 0; step < kWays; ++step) {
      const auto way = static_cast<Way>((step + round) % kWays);
      if (way != kFloor || with_floor) time(way);
    }
  };
  // Each round times every way on whole items, then on the share damaged. One round first,
  // untimed, warms every way alike.
  Progress sweeping(err, "sweeping (rounds)", options.sweeps);
  for (int64_t round = -1; round < options.sweeps; ++round) {
    const bool counted = round >= 0;
    in_turn(std::max<int64_t>(round, 0), [&](Way way) {
      const double ms = sweep(way);
      if (counted) whole.ways[way].ms.push_back(ms);
    });
    if (!share.empty()) {
      in_turn(std::max<int64_t>(round, 0), [&](Way way) {
        damage();
        const double ms = sweep(way);
        if (way == kPlugin) requested = RepairsUnderWay(share);
        settle();
        if (counted) repairing.ways[way].ms.push_back(ms);
      });
    }
    if (counted) sweeping.Step(round + 1);
  }
  sweeping.Finish();

  out << fmt::format("\nSwitching on: {:.1f} us per box\n",
                     switch_seconds * 1e6 / static_cast<double>(options.boxes));
  out << "Median time of one sweep, each way timed in the same world and in turn, the order\n"
         "turned from round to round. plugin: one second of game time (the plugin's sweep, and\n"
         "the stand-in's own bookkeeping of the second); floor: the same game calls with every\n"
         "member resolved once (plugin/floor is what resolving members by name at every use\n"
         "costs); bare: the same by-name calls with none of the plugin's code around them\n"
         "(plugin/bare is what the plugin's own code adds; about 1 is nothing):\n";
  PrintTimings(out, "whole items", whole, with_floor, options);
  if (!share.empty()) {
    PrintTimings(out,
                 fmt::format("{} damaged, each sweep asking {} repairs", share.size(), requested),
                 repairing, with_floor, options);
  }
  out << "The sweep runs once a second on the game thread, which stalls for that long\n"
         "(a frame at 30 fps is 33 ms); a server that cannot spare it sets \"SweepBudgetMs\"\n"
         "in config.json, and each second's sweep then stops within that budget and goes on\n"
         "where it stopped a second later. The figures include the stand-in game's own\n"
         "bookkeeping per call; a real game's repair checks cost more.\n"
      << fmt::format("Measured on a {} build{}.\n", MENDWELL_SIM_BUILD_TYPE,
                     std::string_view(MENDWELL_SIM_BUILD_TYPE) == "Debug"
                         ? ", several times slower than the shipped module: time a Release build "
                           "(cmake --preset bench) for figures that count"
                         : "")
      << std::flush;

  // Nothing of a benchmark's world is worth saving.
  game::StopPlugins();
  world.Clear();
  host.Configure({});
  return 0;
}

}  // namespace

// Both kinds of failure return 2, but only bad arguments bring up the usage text. ParseOptions
// runs in a try block of its own, so nothing has been built when it throws.
int RunBench(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  BenchOptions options;
  try {
    options = ParseOptions(args);
  } catch (const std::invalid_argument& error) {
    err << "mendwell-sim bench: " << error.what() << "\nUsage:\n" << kBenchUsage;
    return 2;
  }
  try {
    return Bench(options, out, err);
  } catch (const std::exception& error) {
    err << "mendwell-sim bench: " << error.what() << "\n";
    // Bench skips its own clean-up when it throws, so the world and the host's settings, which
    // outlive the call, are reset here. Its server and temporary root are already gone by this
    // point.
    standin::world().Clear();
    standin::host().Configure({});
    return 2;
  }
}

}  // namespace mendwell::sim
