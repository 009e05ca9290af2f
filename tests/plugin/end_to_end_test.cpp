// The plugin module as the host loads it: switch a box on, watch it repaired, restart, restore.
#include <string>

#include "fixture.h"

namespace mendwell::testing {
namespace {

class EndToEndTest : public PluginTest {
 protected:
  void TearDown() override {
    host_.Modules().Unload("Mendwell");
    PluginTest::TearDown();
  }

  void LoadModule() {
    std::string error;
    ASSERT_TRUE(host_.Modules().Load("Mendwell", MENDWELL_MODULE_PATH, &error)) << error;
  }
};

TEST_F(EndToEndTest, ABoxSwitchedOnIsRepairedAndFoundAgainAfterTheModuleIsReloaded) {
  auto* alice = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box", {.desc = "Storage Box", .box = "Tools"});
  auto* pick = world_.AddItem(box, "pick", {.durability = 20, .seconds = 3});
  auto* hatchet = world_.AddItem(box, "hatchet", {.durability = 70, .seconds = 2});
  world_.AddItem(box, "whole", {});
  LoadModule();
  host_.Timer().Advance(1);  // the startup restore: nothing marked yet

  world_.Aim(alice, box);
  ASSERT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  EXPECT_EQ(alice->Replies.back().text, "Automatic repair is ON");

  host_.Timer().Advance(1);  // both damaged items are sent for repair
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 2);
  host_.Timer().Advance(2);
  EXPECT_EQ(hatchet->Durability, hatchet->MaxDurability);
  EXPECT_LT(pick->Durability, pick->MaxDurability);
  host_.Timer().Advance(1);
  EXPECT_EQ(pick->Durability, pick->MaxDurability);
  EXPECT_EQ(world_.Calls("whole", "UPrimalItem.MeetRepairingRequirements"), 0);
  // Repairs under way are not asked for again.
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 2);

  // A restart of the plugin with the world kept: only the box's name remembers the switch.
  ASSERT_TRUE(host_.Modules().Unload("Mendwell"));
  EXPECT_TRUE(host_.Registry().ChatCommands().empty());
  EXPECT_TRUE(host_.Registry().TimerCallbacks().empty());
  pick->Durability = 5;
  LoadModule();
  host_.Log().Clear();
  host_.Timer().Advance(1);
  EXPECT_EQ(PluginLog().at(0).message, RestoredLine(1));
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 3);
  host_.Timer().Advance(3);
  EXPECT_EQ(pick->Durability, pick->MaxDurability);

  ASSERT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  EXPECT_EQ(alice->Replies.back().text, "Automatic repair is OFF");
  EXPECT_EQ(world_.DescriptiveName(box), "Storage Box");
  EXPECT_EQ(world_.BoxName(box), "Tools");
}

}  // namespace
}  // namespace mendwell::testing
