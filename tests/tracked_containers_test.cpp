// The tracked list holds weak references: entries read as empty once their container is gone.
#include <algorithm>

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

}  // namespace
}  // namespace mendwell::testing
