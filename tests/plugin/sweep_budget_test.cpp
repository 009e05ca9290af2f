// The sweep's optional time budget: a long list is walked over several calls, every box in turn.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "host/string.h"
#include "marking/tracked_containers.h"
#include "plugin/admin.h"
#include "plugin/registrations.h"
#include "repair/sweep.h"

namespace mendwell::testing {
namespace {

constexpr const char* kAllowed = "UPrimalInventoryComponent.IsRepairingAllowed";
constexpr int64_t kMs = 1'000'000;

// The sweep's clock: stands still except while the game starts a repair, which costs 10 ms, and,
// when a test sets `tick_ns`, after each read by that much, as if every stretch of work between
// two reads took that long.
int64_t clock_ns = 0;
int64_t tick_ns = 0;
int clock_reads = 0;
int64_t ReadClock() {
  ++clock_reads;
  const int64_t now = clock_ns;
  clock_ns += tick_ns;
  return now;
}

class SweepBudgetTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    clock_ns = 0;
    tick_ns = 0;
    clock_reads = 0;
    host_.SetEventPrinter([this](const std::string& line) {
      constexpr std::string_view kStarted = "repair started: ";
      if (line.rfind(kStarted, 0) != 0) return;
      clock_ns += 10 * kMs;
      started_.push_back(line.substr(line.find('/') + 1));
    });
    UseBudget("25");
  }
  void UseBudget(const std::string& ms) {
    WriteConfig(ConfigWithSettings(
        R"("Enabled": true, "ChatCommand": "/mendwell", "SweepBudgetMs": )" + ms));
    ReadConfig();
  }

  // Tracked, marked boxes "b0".."b<n-1>", each with `items` damaged items.
  void TrackBoxes(int n, int items = 1) {
    for (int i = 0; i < n; ++i) {
      const std::string id = "b" + std::to_string(boxes_.size());
      auto* box = world_.AddContainer(id, {.desc = "Chest - Mendwell: ON"});
      for (int k = 0; k < items; ++k) {
        world_.AddItem(box, id + ".item" + std::to_string(k), {.durability = 10});
      }
      Track(box);
      boxes_.push_back(box);
    }
  }

  // The boxes the next sweep visits, by their index.
  std::vector<int> Sweep() {
    std::vector<int> before;
    for (auto* box : boxes_) before.push_back(world_.Calls(box->Id + ".inventory", kAllowed));
    sweeper_.Run();
    std::vector<int> visited;
    for (size_t i = 0; i < boxes_.size(); ++i) {
      const int calls = world_.Calls(boxes_[i]->Id + ".inventory", kAllowed) - before[i];
      for (int c = 0; c < calls; ++c) visited.push_back(static_cast<int>(i));
    }
    return visited;
  }

  // The items the next sweep asks the game to repair, in order.
  std::vector<std::string> Started() {
    started_.clear();
    sweeper_.Run();
    return started_;
  }

  Sweeper sweeper_{&ReadClock};
  std::vector<APrimalStructureItemContainer*> boxes_;
  std::vector<std::string> started_;
};

TEST_F(SweepBudgetTest, ALongListIsWalkedOverSeveralCallsAndThenFromTheTopAgain) {
  TrackBoxes(7);
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2}));  // 30 ms spent: past the 25, so it stops
  EXPECT_EQ(Sweep(), (std::vector{3, 4, 5}));
  EXPECT_EQ(Sweep(), (std::vector{6}));
  // Every item is under repair now and costs nothing: one call gets round the whole list.
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(TrackedContainers().Num(), 7);
}

using Items = std::vector<std::string>;

// Each repair costs 10 ms of the 25: the third item spends the budget, and the next call goes on
// from the fourth, in the same box.
TEST_F(SweepBudgetTest, TheBudgetHoldsInsideABoxAndTheNextCallGoesOnFromItsNextItem) {
  TrackBoxes(2, 4);
  EXPECT_EQ(Started(), (Items{"b0.item0", "b0.item1", "b0.item2"}));
  EXPECT_EQ(Started(), (Items{"b0.item3", "b1.item0", "b1.item1"}));
  EXPECT_EQ(Started(), (Items{"b1.item2", "b1.item3"}));
  EXPECT_EQ(Started(), Items{}) << "every item is under repair: a whole round, from the top";
}

TEST_F(SweepBudgetTest, ABoxThatShrankInBetweenIsWalkedAgainFromItsFirstItem) {
  TrackBoxes(1, 6);
  EXPECT_EQ(Started(), (Items{"b0.item0", "b0.item1", "b0.item2"}));
  // The item the sweep would go on with is gone, and the list moved up.
  world_.Destroy(world_.Items(boxes_[0])[3]);
  world_.Destroy(world_.Items(boxes_[0])[0]);
  EXPECT_EQ(Started(), (Items{"b0.item4", "b0.item5"}))
      << "the items before are under repair, and none is asked for twice";
}

TEST_F(SweepBudgetTest, ABoxThatGrewInBetweenGoesOnAndItsNewItemsComeInTheirTurn) {
  TrackBoxes(1, 4);
  EXPECT_EQ(Started(), (Items{"b0.item0", "b0.item1", "b0.item2"}));
  world_.AddItem(boxes_[0], "b0.new", {.durability = 10});
  EXPECT_EQ(Started(), (Items{"b0.item3", "b0.new"}));
}

TEST_F(SweepBudgetTest, ABoxSwitchedOffWhileASweepIsInsideItLeavesTheNextBoxWhole) {
  TrackBoxes(2, 4);
  EXPECT_EQ(Started(), (Items{"b0.item0", "b0.item1", "b0.item2"}));
  Untrack(TrackedContainers()[0], sweeper_.BookmarkForRemovals());
  EXPECT_EQ(Started(), (Items{"b1.item0", "b1.item1", "b1.item2"}))
      << "the next box from its first item, not from the place in the box that went";
}

TEST_F(SweepBudgetTest, TheNextCallGoesOnFromTheSameBoxWhenTheListChangedInBetween) {
  TrackBoxes(6);
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2}));
  // A switch-off before the resume point, and one of the box the sweep goes on with.
  const FWeakObjectPtr b1 = TrackedContainers()[1];
  const FWeakObjectPtr b3 = TrackedContainers()[3];
  Untrack(b1, sweeper_.BookmarkForRemovals());
  Untrack(b3, sweeper_.BookmarkForRemovals());
  TrackBoxes(1);
  EXPECT_EQ(Sweep(), (std::vector{4, 5, 6}));
  EXPECT_EQ(Sweep(), (std::vector{0, 2, 4, 5, 6}));
}

TEST_F(SweepBudgetTest, OffKeepsTheSweepsPlaceOnTheBoxItGoesOnWith) {
  TrackBoxes(7);
  for (size_t i : {1, 3, 4}) boxes_[i]->TargetingTeam = 7;
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2}));
  // Off takes out boxes before the place and the two it would go on with, in one pass.
  host::String off = host::String::FromEngineName("Mendwell.Off 7");
  const mendwell::Registrations registered;
  OffCommand({off.Ptr(), nullptr, false, sweeper_, registered});
  ASSERT_EQ(TrackedContainers().Num(), 4);
  EXPECT_EQ(Sweep(), (std::vector{5, 6}));
  EXPECT_EQ(Sweep(), (std::vector{0, 2, 5, 6})) << "every item is under repair: a whole round";
}

TEST_F(SweepBudgetTest, AListReplacedInBetweenIsWalkedFromItsStart) {
  TrackBoxes(6);
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2}));
  TrackedContainers() = TrackedList();
  for (int i = 5; i >= 0; --i) Track(boxes_[static_cast<size_t>(i)]);
  EXPECT_EQ(Sweep(), (std::vector{3, 4, 5}));  // b5, b4, b3: the first three of the new list
}

TEST_F(SweepBudgetTest, StaleEntriesGoAtTheirTurnAndWithThemEveryEqualEntry) {
  UseBudget("15");
  TrackBoxes(4);
  world_.Rename(boxes_[3], "Chest");
  Track(boxes_[3]);
  Track(boxes_[0]);
  world_.Destroy(boxes_[2]);
  boxes_.erase(boxes_.begin() + 2);
  // The list: b0 b1 (gone) b3 b3 b0, and b3 lost its mark. The budget is spent after b1.
  EXPECT_EQ(Sweep(), (std::vector{0, 1}));
  EXPECT_EQ(TrackedContainers().Num(), 6);
  EXPECT_EQ(Sweep(), (std::vector{0}));  // the last entry, b0, whose item is under repair now
  ASSERT_EQ(TrackedContainers().Num(), 3);
  EXPECT_EQ(ContainerOf(TrackedContainers()[2]), boxes_[0]);
}

TEST_F(SweepBudgetTest, AnItemInTheCraftQueueEndsTheRoundAndTheNextCallStartsAtTheTop) {
  TrackBoxes(4);
  world_.Queue(boxes_[1], world_.Items(boxes_[1]).front());
  EXPECT_EQ(Sweep(), (std::vector{0, 1}));
  EXPECT_EQ(world_.Calls("b1.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
  EXPECT_EQ(Sweep(), (std::vector{0, 1}));
}

TEST_F(SweepBudgetTest, WithoutTheKeyOneCallWalksEverythingAndReadsTheClockOnlyAtItsEnds) {
  WriteConfig(kConfig);
  ReadConfig();
  TrackBoxes(7);
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(clock_reads, 2) << "at the start and the end, for the status, never per box";
}

TEST_F(SweepBudgetTest, ABudgetDroppedByAReloadMeansWholeSweepsFromTheTop) {
  TrackBoxes(5);
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2}));
  WriteConfig(kConfig);
  ReadConfig();
  EXPECT_EQ(Sweep(), (std::vector{0, 1, 2, 3, 4}));
}

// A big box is copied and its craft queue read a slice at a time, within the budget: a sweep that
// goes on inside the box reads again only what the last one did not.
class BigBoxTest : public SweepBudgetTest {
 protected:
  // One tracked box: `damaged` damaged items, then `queued` items whose repairs are under way.
  APrimalStructureItemContainer* BigBox(int damaged, int queued) {
    auto* box = world_.AddContainer("big", {.desc = "Chest - Mendwell: ON"});
    for (int i = 0; i < damaged; ++i) {
      world_.AddItem(box, "d" + std::to_string(i), {.durability = 10});
    }
    for (int i = 0; i < queued; ++i) {
      world_.Queue(box, world_.AddItem(box, "q" + std::to_string(i),
                                       {.durability = 10, .repairing = true, .seconds = 600}));
    }
    Track(box);
    boxes_.push_back(box);
    return box;
  }
  int32_t Queued(APrimalStructureItemContainer* box) const {
    return box->MyInventoryComponent->ItemCraftQueueEntries.ArrayNum;
  }
};

TEST_F(BigBoxTest, ALongCraftQueueIsReadWithinTheBudgetAndTheNextCallGoesOnReadingIt) {
  UseBudget("2.5");
  tick_ns = kMs;
  BigBox(1, 1200);
  EXPECT_EQ(Started(), Items{});
  EXPECT_TRUE(sweeper_.LastReport().cut_short);
  EXPECT_LE(clock_reads, 5) << "a read of the clock after each slice of the queue";
  EXPECT_EQ(Started(), Items{"d0"}) << "the rest of the queue, then the item";
}

TEST_F(BigBoxTest, AQueueChangedAfterAReadWasCutShortIsReadAgainWhole) {
  UseBudget("2.5");
  tick_ns = kMs;
  auto* box = BigBox(1, 5000);
  EXPECT_EQ(Started(), Items{});
  // Queued in between, its repair bit still clear: the sweep must find it in the queue.
  world_.Queue(box, world_.Items(box).front());
  EXPECT_EQ(Started(), Items{});
  EXPECT_FALSE(sweeper_.LastReport().cut_short) << "the queued item ended the sweep";
  EXPECT_EQ(world_.Calls("big.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
}

// The set of queued ids is kept while nothing but the sweep's own repairs changed the queue: a
// repair that finished, or one queued by someone else, makes the next call read it again.
TEST_F(BigBoxTest, AQueueThatChangedIsReadAgainEvenAtTheSameLength) {
  UseBudget("1000");
  auto* box = BigBox(3, 0);
  EXPECT_EQ(Started(), (Items{"d0", "d1", "d2"}));
  EXPECT_EQ(Queued(box), 3);
  host_.Timer().Advance(2);  // every repair finished: the queue is empty again
  ASSERT_EQ(Queued(box), 0);
  std::vector<UPrimalItem*> items = world_.Items(box);
  items[0]->Durability = 10;
  EXPECT_EQ(Started(), Items{"d0"}) << "its finished repair is no longer queued";
  // d0's repair finishes and d2 is queued by someone else: the same length, another last entry.
  host_.Timer().Advance(2);
  ASSERT_EQ(Queued(box), 0);
  world_.Queue(box, items[2]);
  for (size_t i : {0, 1, 2}) items[i]->Durability = 10;
  EXPECT_EQ(Started(), (Items{"d0", "d1"})) << "d2 is queued: the sweep ends there";
}

// A box of more items than one slice: the walk crosses from one slice to the next, inside one
// call and from one call to the next, and asks every damaged item once.
TEST_F(BigBoxTest, ABoxOfManySlicesIsWalkedAcrossThemEveryItemOnce) {
  auto* box = world_.AddContainer("big", {.desc = "Chest - Mendwell: ON"});
  for (int i = 0; i < 2100; ++i) {
    const bool damaged = (i >= 1022 && i <= 1026) || (i >= 2046 && i <= 2049);
    world_.AddItem(box, "i" + std::to_string(i), {.durability = damaged ? 10.0f : 100.0f});
  }
  Track(box);
  EXPECT_EQ(Started(), (Items{"i1022", "i1023", "i1024"}));
  EXPECT_EQ(Started(), (Items{"i1025", "i1026", "i2046"}));
  EXPECT_EQ(Started(), (Items{"i2047", "i2048", "i2049"}));
  EXPECT_EQ(Started(), Items{});
  UseBudget("1000000");
  host_.Timer().Advance(2);
  for (int i : {1023, 2047}) world_.Items(box)[static_cast<size_t>(i)]->Durability = 10;
  EXPECT_EQ(Started(), (Items{"i1023", "i2047"})) << "one call, across the slices";
}

struct BudgetCase {
  const char* name;
  const char* settings;
  std::optional<double> budget;  // none: absent, or an error when `throws`
  bool throws;
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class SweepBudgetKeyTest : public PluginTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SweepBudgetKeyTest, ReadsAPositiveNumberOrFailsClearly) {
  const BudgetCase& c = GetParam();
  // Set as it stands: ReadConfig refuses most of these, and the accessor must be safe anyway.
  PluginConfig() = nlohmann::json::parse(c.settings[0] == '{' ? std::string(c.settings)
                                                              : ConfigWithSettings(c.settings));
  const std::string before = PluginConfig().dump();
  if (c.throws) {
    EXPECT_THROW(SweepBudgetMs(), std::runtime_error);
  } else {
    EXPECT_EQ(SweepBudgetMs(), c.budget);
  }
  EXPECT_EQ(PluginConfig().dump(), before) << "reading the key changed the configuration";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepBudgetKeyTest,
    ::testing::Values(BudgetCase{"Absent", R"("Enabled": true)", std::nullopt, false},
                      BudgetCase{"Whole", R"("SweepBudgetMs": 5)", 5.0, false},
                      BudgetCase{"Fraction", R"("SweepBudgetMs": 0.25)", 0.25, false},
                      BudgetCase{"Zero", R"("SweepBudgetMs": 0)", std::nullopt, true},
                      BudgetCase{"Negative", R"("SweepBudgetMs": -3)", std::nullopt, true},
                      BudgetCase{"Text", R"("SweepBudgetMs": "5")", std::nullopt, true},
                      BudgetCase{"Boolean", R"("SweepBudgetMs": true)", std::nullopt, true},
                      BudgetCase{"Null", R"("SweepBudgetMs": null)", std::nullopt, true},
                      BudgetCase{"SectionNotAnObject", R"({"Mendwell": [1]})", std::nullopt, true},
                      BudgetCase{"NoSection", R"({"Messages": {}})", std::nullopt, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mendwell::testing
