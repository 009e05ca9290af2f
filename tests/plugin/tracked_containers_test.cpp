// The tracked list holds weak references: entries read as empty once their container is gone.
#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/game.h"
#include "marking/tracked_containers.h"

namespace mendwell::testing {
namespace {

using TrackedContainersTest = PluginTest;

TEST_F(TrackedContainersTest, DuplicatesAreKeptAndOneRemovalTakesThemAll) {
  auto* a = world_.AddContainer("a");
  auto* b = world_.AddContainer("b");
  Track(a);
  Track(b);
  Track(a);
  EXPECT_EQ(TrackedContainers().Num(), 3);
  TrackedList& list = TrackedContainers();
  EXPECT_EQ(Untrack(host::MakeWeak(world_.AddContainer("never listed"))), 0);
  EXPECT_EQ(Untrack(host::MakeWeak(a)), 2);
  ASSERT_EQ(list.Num(), 1);
  EXPECT_EQ(ContainerOf(list[0]), b);
  EXPECT_EQ(std::count(list.begin(), list.end(), host::MakeWeak(a)), 0);
}

TEST_F(TrackedContainersTest, AnEntryReadsAsEmptyOnceItsContainerIsDestroyed) {
  auto* a = world_.AddContainer("a");
  Track(a);
  world_.Destroy(a);
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), nullptr);
}

TEST_F(TrackedContainersTest, AnEntryFromBeforeARestartNeverNamesANewObject) {
  Track(world_.AddContainer("old"));
  world_.Clear();
  // The new world reuses the same object slots.
  auto* fresh = world_.AddContainer("new");
  ASSERT_EQ(fresh->InternalIndex, TrackedContainers()[0].ObjectIndex);
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), nullptr);
}

// The boxes the list keeps beside its entries follow every change of them, however many boxes
// share a run of the table and whatever order they go in.
TEST_F(TrackedContainersTest, TheBoxesCountedFollowEveryAdditionAndRemoval) {
  TrackedList& list = TrackedContainers();
  const auto distinct = [&list] {
    return static_cast<int32_t>(DistinctEntries({list.begin(), list.end()}).size());
  };
  ASSERT_EQ(list.Boxes(), 0);  // kept from now on, as they are added
  std::vector<APrimalStructureItemContainer*> boxes;
  for (int i = 0; i < 1000; ++i) {
    boxes.push_back(world_.AddContainer("b" + std::to_string(i)));
    for (int twice = 0; twice <= i % 3; ++twice) Track(boxes.back());
  }
  ASSERT_EQ(list.Boxes(), 1000);
  for (int step : {3, 7, 2, 5}) {
    for (size_t i = 0; i < boxes.size(); i += static_cast<size_t>(step)) {
      Untrack(host::MakeWeak(boxes[i]));
    }
    EXPECT_EQ(list.Boxes(), distinct()) << "after every " << step << "th";
    for (size_t i = 1; i < boxes.size(); i += static_cast<size_t>(step) * 2) Track(boxes[i]);
    EXPECT_EQ(list.Boxes(), distinct());
  }
  UntrackIf([](const FWeakObjectPtr&) { return true; });
  EXPECT_EQ(list.Boxes(), 0);
  Track(boxes[0]);
  EXPECT_EQ(list.Boxes(), 1);
}

}  // namespace
}  // namespace mendwell::testing
