// The startup restore: which containers are tracked again, after the delay, by their description.
#include <string>
#include <vector>

#include "fixture.h"
#include "host/logger.h"
#include "marking/restore.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

// Works in two ways: some tests call RestoreTrackedContainers() directly, others go through Load()
// and let the timer run it.
class RestoreTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // The tests that call the restore directly do not go through Load(), and they still read its
    // log line.
    InitLogger();
  }

  std::vector<std::string> ListedIds() const {
    std::vector<std::string> ids;
    for (const FWeakObjectPtr& entry : TrackedContainers()) {
      const auto* box = ContainerOf(entry);
      // An entry whose box no longer resolves gets a name of its own, so a leftover fails the
      // comparison instead of being passed over.
      ids.push_back(box ? box->Id : "(gone)");
    }
    return ids;
  }

  int RestoreLines() const {
    int lines = 0;
    for (const auto& line : PluginLog()) {
      if (line.message == "Success structures loaded") {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns int.
        EXPECT_EQ(line.level, 2) << "written at info";
        ++lines;
      }
    }
    return lines;
  }
};

TEST_F(RestoreTest, TracksBoxesWhoseDescriptionCarriesTheMarkerInGameOrder) {
  world_.AddContainer("plain", {.desc = "Chest", .box = "Tools"});
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  world_.AddContainer("lower", {.desc = "chest - mendwell: on"});
  world_.AddContainer("middle", {.desc = "a Mendwell: ON box"});
  world_.AddContainer("box name only", {.desc = "Chest", .box = "Tools Mendwell: ON"});
  world_.AddCreature("dodo");
  world_.AddContainer("no inventory", {.desc = "Mendwell: ON", .inventory = false});

  RestoreTrackedContainers();

  // The marker counts in any case and anywhere in the description, but not in the box name. A
  // container without an inventory is listed as well, since the restore goes by the description.
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"marked", "lower", "middle", "no inventory"}));
  EXPECT_EQ(RestoreLines(), 1);
}

TEST_F(RestoreTest, RunsOnceOneSecondAfterLoadAndAppendsToWhatIsListed) {
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  auto* alice = world_.AddPlayer("alice");
  auto* fresh = world_.AddContainer("fresh", {.desc = "Chest"});
  Load();

  // Switched on during the delay: the restore finds it again, so it is listed twice.
  world_.Aim(alice, fresh);
  host_.Registry().Chat(alice, "/mendwell");
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"fresh"});

  host_.Timer().Advance(1);
  // "fresh" comes first from the chat command; the restore then appends both marked boxes in game
  // order. The first sweep runs in the same second and leaves the double entry alone.
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"fresh", "marked", "fresh"}));
  host_.Timer().Advance(5);
  EXPECT_EQ(RestoreLines(), 1);

  // One switch-off must remove both entries of the box; one left behind would keep it in the list.
  host_.Registry().Chat(alice, "/mendwell");
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"marked"});
}

TEST_F(RestoreTest, ABoxSwitchedOffDuringTheDelayIsNotRestored) {
  auto* alice = world_.AddPlayer("alice");
  world_.Aim(alice, world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"}));
  Load();
  host_.Registry().Chat(alice, "/mendwell");
  // The box is not in the list yet and is still switched off rather than on, so the command goes
  // by the marker. With the marker gone, the restore passes the box over.
  ASSERT_EQ(alice->Replies.back().text, "Automatic repair is OFF");
  host_.Timer().Advance(1);
  EXPECT_TRUE(ListedIds().empty());
}

TEST_F(RestoreTest, ABoxDestroyedDuringTheDelayIsNeitherRestoredNorTouched) {
  auto* alice = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box", {.desc = "Chest"});
  world_.Aim(alice, box);
  Load();
  host_.Registry().Chat(alice, "/mendwell");
  world_.Destroy(box);
  // The restore, then the first sweep in the same second, which drops the empty entry.
  host_.Timer().Advance(1);
  EXPECT_TRUE(ListedIds().empty());
}

TEST_F(RestoreTest, AMarkedBoxBeingDestroyedIsNeitherRestoredNorTouched) {
  auto* box = world_.AddContainer("box", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(box, "sword", {.durability = 10});
  // Unlike Destroy(), this leaves the box in the middle of its destruction, with the marker still
  // in its description. The marker alone must not be enough to list it.
  world_.BeginDestroy(box);
  Load();
  host_.Timer().Advance(2);
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
}

TEST_F(RestoreTest, RunsWhileDisabledAndTheSweepThenWaits) {
  // Written before Load(), so the plugin is disabled from its first moment rather than by a
  // reload.
  WriteConfig(ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell")"));
  auto* box = world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(box, "pick", {.durability = 10});
  Load();
  host_.Timer().Advance(3);
  // Tracking goes on while repairs are off, so boxes marked before the start are already listed
  // when the plugin is enabled.
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"marked"});
  EXPECT_EQ(world_.Calls("marked.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
}

TEST_F(RestoreTest, AWorldWithoutMarkedBoxesStillLogsSuccess) {
  world_.AddContainer("plain", {.desc = "Chest"});
  RestoreTrackedContainers();
  EXPECT_TRUE(ListedIds().empty());
  // Finding nothing is no failure: the line tells that the restore ran, not that it found a box.
  EXPECT_EQ(RestoreLines(), 1);
}

}  // namespace
}  // namespace mendwell::testing
