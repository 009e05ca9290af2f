// The repair sweep: which containers stay listed, and which items the game is asked to repair.
#include <stdexcept>
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "marking/tracked_containers.h"
#include "repair/sweep.h"

namespace mendwell::testing {
namespace {

constexpr const char* kRepair = "UPrimalInventoryComponent.ServerRepairItem";
constexpr const char* kCanRepair = "UPrimalItem.CanRepair";

class SweepTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    ReadConfig();
    // A started repair arrives here as a line such as "repair started: a/a.item", box first. A
    // test that sets its own printer replaces this one and must record the lines itself.
    host_.SetEventPrinter([this](const std::string& line) { events_.push_back(line); });
  }

  // A tracked, marked box holding one damaged item named "<id>.item".
  APrimalStructureItemContainer* TrackedBox(const std::string& id,
                                            const char* desc = "Chest - Mendwell: ON") {
    auto* box = world_.AddContainer(id, {.desc = desc});
    world_.AddItem(box, id + ".item", {.durability = 10});
    // Track takes the box whatever its name, which lets a test list one without the mark, as if
    // the box had lost it after it was listed.
    Track(box);
    return box;
  }

  int Repairs(const std::string& box_id) const {
    // The repair is called on the inventory, not on the item, so the count is for the whole box;
    // CanRepair is counted under the item's own name.
    return world_.Calls(box_id + ".inventory", kRepair);
  }

  std::vector<APrimalStructureItemContainer*> Listed() const {
    std::vector<APrimalStructureItemContainer*> out;
    // List order and repeated entries are kept, so comparing the result checks both.
    for (const FWeakObjectPtr& entry : TrackedContainers()) out.push_back(ContainerOf(entry));
    return out;
  }

  Sweeper sweeper_;
  std::vector<std::string> events_;
};

TEST_F(SweepTest, RepairsTheDamagedItemsOfAMarkedBox) {
  auto* box = TrackedBox("a");
  sweeper_.Run();
  EXPECT_EQ(Repairs("a"), 1);
  EXPECT_EQ(Listed(), std::vector{box});
  EXPECT_EQ(events_, std::vector<std::string>{"repair started: a/a.item"});
}

TEST_F(SweepTest, DisabledLeavesEvenStaleEntriesAlone) {
  WriteConfig(ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell")"));
  ReadConfig();
  TrackedBox("a");
  auto* unmarked = TrackedBox("b", "Chest");
  // With b unmarked and c destroyed, an enabled sweep would drop two of the three entries.
  world_.Destroy(TrackedBox("c"));

  sweeper_.Run();

  EXPECT_EQ(TrackedContainers().Num(), 3);
  EXPECT_EQ(Repairs("a"), 0);
  EXPECT_EQ(world_.Calls("b.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 0);
  EXPECT_EQ(world_.DescriptiveName(unmarked), "Chest");
}

TEST_F(SweepTest, ABoxThatLostItsMarkLeavesTheListUntouchedAndUnrepaired) {
  auto* lost = TrackedBox("a", "Chest");
  auto* b = TrackedBox("b");
  auto* c = TrackedBox("c");

  sweeper_.Run();

  EXPECT_EQ(Listed(), (std::vector{b, c}));
  EXPECT_EQ(Repairs("a"), 0);
  EXPECT_EQ(Repairs("b"), 1);
  EXPECT_EQ(Repairs("c"), 1);
  EXPECT_EQ(world_.DescriptiveName(lost), "Chest");
}

TEST_F(SweepTest, TheMarkerCountsInAnyLetterCaseAnywhereInTheName) {
  TrackedBox("a", "mendwell: on");
  TrackedBox("b", "my MENDWELL: ON box");
  sweeper_.Run();
  EXPECT_EQ(TrackedContainers().Num(), 2);
  EXPECT_EQ(Repairs("a"), 1);
  EXPECT_EQ(Repairs("b"), 1);
}

TEST_F(SweepTest, ABoxListedTwiceIsSweptTwiceWhileMarkedAndDroppedAtOnceWhenNot) {
  auto* box = TrackedBox("a");
  Track(box);
  sweeper_.Run();
  EXPECT_EQ(world_.Calls("a.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 2);
  EXPECT_EQ(TrackedContainers().Num(), 2);

  world_.Rename(box, "Chest");
  sweeper_.Run();
  EXPECT_EQ(TrackedContainers().Num(), 0);
  // Still 2: the count runs from the start of the test, and neither entry got as far as the
  // inventory this time.
  EXPECT_EQ(world_.Calls("a.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 2);
}

TEST_F(SweepTest, ManyStaleEntriesAtOnceGoInOneSweepAndTheRestKeepTheirOrder) {
  // Every third box lost its mark, every fifth is gone, and each box stands twice: the second
  // round of entries must go without a look once the first entry of its box went.
  constexpr int kBoxes = 300;
  std::vector<APrimalStructureItemContainer*> boxes;
  for (int i = 0; i < kBoxes; ++i) {
    const std::string id = "b" + std::to_string(i);
    boxes.push_back(world_.AddContainer(id, {.desc = i % 3 == 0 ? "Chest" : "Chest Mendwell: ON"}));
    world_.AddItem(boxes.back(), id + ".item", {.durability = 10});
  }
  for (int round = 0; round < 2; ++round) {
    for (auto* box : boxes) Track(box);
  }
  // Of the 300 boxes 100 have no mark, 60 are destroyed and 20 of these are both, so 160 stay,
  // with 320 entries. Each of them gives one event although it is visited twice: at the second
  // visit its item is under repair.
  std::vector<std::string> expected_events;
  std::vector<APrimalStructureItemContainer*> expected_list;
  for (int i = 0; i < kBoxes; ++i) {
    if (i % 5 == 0) {
      world_.Destroy(boxes[static_cast<size_t>(i)]);
      continue;
    }
    if (i % 3 == 0) continue;
    expected_events.push_back("repair started: b" + std::to_string(i) + "/b" + std::to_string(i) +
                              ".item");
  }
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kBoxes; ++i) {
      if (i % 5 != 0 && i % 3 != 0) expected_list.push_back(boxes[static_cast<size_t>(i)]);
    }
  }

  sweeper_.Run();

  EXPECT_EQ(events_, expected_events);
  EXPECT_EQ(Listed(), expected_list);
  for (int i = 0; i < kBoxes; ++i) {
    if (i % 5 == 0) continue;
    const std::string inventory = "b" + std::to_string(i) + ".inventory";
    // The mark is read before the inventory is asked, so an unmarked box shows 0; a kept one shows
    // 2, one for each entry.
    EXPECT_EQ(world_.Calls(inventory, "UPrimalInventoryComponent.IsRepairingAllowed"),
              i % 3 == 0 ? 0 : 2)
        << inventory;
  }
}

TEST_F(SweepTest, ABoxThatLosesItsMarkDuringTheSweepLosesItsEarlierEntriesToo) {
  auto* a = TrackedBox("a");
  auto* b = TrackedBox("b");
  // The list is now a, b, a. The first a is kept and its repair started, which renames the box;
  // the last a then has no mark, and the first entry must go with it although the sweep had
  // already passed it.
  Track(a);
  // The game renames the box while it starts the repair of its item.
  host_.SetEventPrinter([&](const std::string& line) {
    events_.push_back(line);
    if (line == "repair started: a/a.item") world_.Rename(a, "Chest");
  });

  sweeper_.Run();

  EXPECT_EQ(Listed(), std::vector{b});
  EXPECT_EQ(world_.Calls("a.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 1);
}

struct MissingMemberCase {
  const char* name;
  const char* member;
  std::vector<std::string> listed;  // after the sweep
};

void PrintTo(const MissingMemberCase& c, std::ostream* out) { *out << c.name; }

class SweepMissingMemberTest : public SweepTest,
                               public ::testing::WithParamInterface<MissingMemberCase> {};

// Whichever member is missing, the entry the sweep was deciding on stays where it was.
TEST_P(SweepMissingMemberTest, StopsTheSweepAndLeavesTheListWhole) {
  // The list becomes lost, a, b, lost, a: the repeats show whether a sweep that stops halfway
  // dropped just one entry of a box or changed the order.
  auto* lost = TrackedBox("lost", "Chest");
  auto* a = TrackedBox("a");
  TrackedBox("b");
  Track(lost);
  Track(a);
  host_.Members().Hide(GetParam().member);

  EXPECT_THROW(sweeper_.Run(), std::runtime_error);
  EXPECT_THROW(sweeper_.Run(), std::runtime_error) << "once a second, and the list stays whole";

  // Shown again before the list is read: Listed resolves weak pointers, and one case hid
  // FWeakObjectPtr.Get.
  host_.Members().ShowAll();
  std::vector<std::string> listed;
  for (auto* box : Listed()) listed.push_back(box->Id);
  EXPECT_EQ(listed, GetParam().listed);
}

const MissingMemberCase kMissingMembers[] = {
    // Asked about once the entry is kept: the unmarked box before it went with its entries.
    {"AfterTheEntryIsKept", "UPrimalInventoryComponent.IsRepairingAllowed", {"a", "b", "a"}},
    // Asked about before the entry is decided: nothing goes.
    {"WhileTheEntryIsResolved", "FWeakObjectPtr.Get", {"lost", "a", "b", "lost", "a"}},
    {"WhileTheMarkIsRead",
     "APrimalTargetableActor.DescriptiveName",
     {"lost", "a", "b", "lost", "a"}},
};
// GoogleTest takes letters, digits and underscores in these names, and each must be unique in the
// suite.
INSTANTIATE_TEST_SUITE_P(Members, SweepMissingMemberTest, ::testing::ValuesIn(kMissingMembers),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SweepTest, BoxesDestroyedOrBeingDestroyedDropOutWithoutBeingTouched) {
  auto* a = TrackedBox("a");
  world_.Destroy(TrackedBox("gone"));
  auto* c = TrackedBox("c");
  world_.Destroy(TrackedBox("gone too"));
  // Still in the world, its items too, until the game has finished destroying it.
  world_.BeginDestroy(TrackedBox("going"));

  sweeper_.Run();

  EXPECT_EQ(Listed(), (std::vector{a, c}));
  EXPECT_EQ(Repairs("a"), 1);
  EXPECT_EQ(Repairs("c"), 1);
  EXPECT_EQ(world_.Calls("going", "APrimalStructureItemContainer.NetUpdateBoxName"), 0);
  EXPECT_EQ(world_.Calls("going.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 0);
  EXPECT_EQ(Repairs("going"), 0);
}

TEST_F(SweepTest, ABoxThatRefusesRepairingStaysListedAndIsAskedAgainNextTime) {
  // Here .repairing says whether the box allows repairs; in an item's setup the same word says
  // that a repair is under way.
  auto* box = world_.AddContainer("a", {.desc = "Chest - Mendwell: ON", .repairing = false});
  world_.AddItem(box, "pick", {.durability = 10});
  Track(box);
  sweeper_.Run();
  sweeper_.Run();
  EXPECT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(world_.Calls("pick", kCanRepair), 0);
  // A refusal is not remembered: two sweeps ask twice.
  EXPECT_EQ(world_.Calls("a.inventory", "UPrimalInventoryComponent.IsRepairingAllowed"), 2);
}

TEST_F(SweepTest, ABoxWithoutInventoryStaysListedAndTheNextBoxIsSwept) {
  Track(world_.AddContainer("a", {.desc = "Chest - Mendwell: ON", .inventory = false}));
  TrackedBox("b");
  sweeper_.Run();
  EXPECT_EQ(TrackedContainers().Num(), 2);
  EXPECT_EQ(Repairs("b"), 1);
}

// The tests form a chain. A blueprint, an engram or an item already under repair stops before
// CanRepair, a whole or unrepairable one stops at CanRepair, and one that costs too much stops at
// MeetRepairingRequirements. A count can be 1 only where the count before it is 1.
struct ItemCase {
  const char* name;
  standin::ItemSetup setup;
  int can_repair_calls;
  int requirement_calls;
  int repairs;
};
// GoogleTest would print the bytes of the case, padding and all, which valgrind sees as unset.
void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class SweepItemTest : public SweepTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(SweepItemTest, AsksTheGamesTestsInOrder) {
  const ItemCase& c = GetParam();
  // Five resources, so that the cost of 6 in TooExpensive is one too many.
  auto* box = world_.AddContainer("a", {.desc = "Chest - Mendwell: ON", .resources = 5});
  world_.AddItem(box, "item", c.setup);
  Track(box);
  sweeper_.Run();
  EXPECT_EQ(world_.Calls("item", kCanRepair), c.can_repair_calls);
  EXPECT_EQ(world_.Calls("item", "UPrimalItem.MeetRepairingRequirements"), c.requirement_calls);
  EXPECT_EQ(Repairs("a"), c.repairs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SweepItemTest,
    ::testing::Values(ItemCase{"Damaged", {.durability = 10}, 1, 1, 1},
                      ItemCase{"Blueprint", {.durability = 10, .blueprint = true}, 0, 0, 0},
                      ItemCase{"Engram", {.durability = 10, .engram = true}, 0, 0, 0},
                      ItemCase{"AlreadyRepairing", {.durability = 10, .repairing = true}, 0, 0, 0},
                      ItemCase{"Whole", {}, 1, 0, 0},
                      ItemCase{"Unrepairable", {.durability = 10, .unrepairable = true}, 1, 0, 0},
                      ItemCase{"TooExpensive", {.durability = 10, .cost = 6}, 1, 1, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SweepTest, EveryRepairableItemIsRequestedInItemOrder) {
  auto* box = world_.AddContainer("a", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(box, "sword", {.durability = 1});
  // Whole, so it is passed over without ending the walk: the pick behind it is still asked for.
  world_.AddItem(box, "shield", {});
  world_.AddItem(box, "pick", {.durability = 50});
  Track(box);
  sweeper_.Run();
  EXPECT_EQ(events_,
            (std::vector<std::string>{"repair started: a/sword", "repair started: a/pick"}));
}

TEST_F(SweepTest, AnItemAlreadyInTheCraftQueueEndsTheWholeSweep) {
  auto* a = world_.AddContainer("a", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(a, "first", {.durability = 10});
  // In the queue, but without .repairing set. An item with it set is passed over; one found in the
  // queue ends the sweep, so neither "after" nor box b gets a look.
  world_.Queue(a, world_.AddItem(a, "queued", {.durability = 10}));
  world_.AddItem(a, "after", {.durability = 10});
  Track(a);
  TrackedBox("b");

  sweeper_.Run();

  EXPECT_EQ(events_, std::vector<std::string>{"repair started: a/first"});
  EXPECT_EQ(world_.Calls("after", kCanRepair), 0);
  EXPECT_EQ(Repairs("b"), 0);
  // Ending early takes nothing off the list: b, which was not reached, keeps its entry for the
  // next sweep.
  EXPECT_EQ(TrackedContainers().Num(), 2);
}

TEST_F(SweepTest, AnEmptyListAsksTheGameNothing) {
  sweeper_.Run();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(TrackedContainers().Num(), 0);
}

}  // namespace
}  // namespace mendwell::testing
