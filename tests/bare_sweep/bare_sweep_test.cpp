// The bare sweep makes the plugin's sweep's game calls: the same world swept by each asks the
// game for the same members, the same calls on each object and the same repairs, so that the
// benchmark's plugin/bare figure is the plugin's own cost.
#include <gtest/gtest.h>

#include <arkapi/game_functions.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bare_sweep/bare_sweep.h"
#include "config/config.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "repair/sweep.h"
#include "test_support/host_root.h"
#include "test_support/sample_config.h"
#include "tests/standin/host_fixture.h"

namespace mendwell::testing {
namespace {

constexpr const char* kMarked = "Chest - Mendwell: ON";

// A box and its items: each thing that keeps a box or an item from a repair, beside damaged and
// whole items that are repaired and passed over. Nothing in it is gone or queued twice: what the
// plugin does about those is its own list's and queue's keeping, which the bare sweep leaves out.
struct BoxShape {
  standin::ContainerSetup box;
  std::vector<standin::ItemSetup> items;
};
const std::vector<BoxShape> kBoxes = {
    {{.desc = kMarked},
     {{.durability = 10},
      {},
      {.durability = 10, .blueprint = true},
      {.durability = 10, .engram = true},
      {.durability = 10, .repairing = true},
      {.durability = 10, .unrepairable = true},
      {.durability = 10}}},
    {{.desc = "mendwell: on"}, {{}, {}}},
    {{.desc = "Chest"}, {{.durability = 10}}},
    {{.desc = kMarked, .repairing = false}, {{.durability = 10}}},
    {{.desc = kMarked, .inventory = false}, {}},
    {{.desc = kMarked, .resources = 0}, {{.durability = 10, .cost = 5}}},
    {{.desc = kMarked}, {{.durability = 50}, {.durability = 10}}},
};

// Every game function of arkapi/'s table.
#define NAME(Class, Member, ...) #Class "." #Member,
constexpr const char* kFunctions[] = {ARKAPI_GAME_FUNCTIONS(NAME)};
#undef NAME

// What one sweep asked of the game: how many times it looked up each member name, how many
// times it called each game function on each object (by its place, "box 0 item 6"), and the
// repairs the game started, in order ("repair started: 0/0.6", the ids without their prefix).
struct Asked {
  std::map<std::string, int> lookups;
  std::map<std::string, int> calls;
  std::vector<std::string> repairs;
};

class BareSweepTest : public standin::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    root_.Configure();
    root_.WriteConfig(kConfig);
    host_.BeginPlay();
    ReadConfig();
    host_.Members().CountLookups();
    host_.SetEventPrinter([this](const std::string& line) { events_.push_back(line); });
  }

  void TearDown() override {
    Unload();
    HostFixture::TearDown();
  }

  // The world's boxes under ids that start with `prefix`, each a weak reference.
  std::vector<FWeakObjectPtr> Build(const std::string& prefix) {
    std::vector<FWeakObjectPtr> entries;
    for (size_t b = 0; b < kBoxes.size(); ++b) {
      const std::string id = prefix + std::to_string(b);
      auto* box = world_.AddContainer(id, kBoxes[b].box);
      for (size_t i = 0; i < kBoxes[b].items.size(); ++i) {
        world_.AddItem(box, id + "." + std::to_string(i), kBoxes[b].items[i]);
      }
      entries.push_back(world_.MakeWeak(box));
    }
    return entries;
  }

  // What was asked of the game since the last call, on the boxes of `prefix`.
  Asked TakeAsked(const std::string& prefix) {
    Asked asked{host_.Members().Lookups(), {}, {}};
    host_.Members().ClearLookups();
    for (size_t b = 0; b < kBoxes.size(); ++b) {
      const std::string id = prefix + std::to_string(b);
      const std::string place = "box " + std::to_string(b);
      std::map<std::string, std::string> objects{{id, place},
                                                 {id + ".inventory", place + " inventory"}};
      for (size_t i = 0; i < kBoxes[b].items.size(); ++i) {
        objects[id + "." + std::to_string(i)] = place + " item " + std::to_string(i);
      }
      for (const auto& [object, where] : objects) {
        for (const char* function : kFunctions) {
          if (const int calls = world_.Calls(object, function)) {
            asked.calls[where + ": " + function] = calls;
          }
        }
      }
    }
    for (std::string line : events_) {
      // "repair started: <box id>/<item id>"
      for (size_t at; (at = line.find(prefix)) != std::string::npos;) line.erase(at, prefix.size());
      asked.repairs.push_back(line);
    }
    events_.clear();
    return asked;
  }

  HostRoot root_;
  std::vector<std::string> events_;
};

TEST_F(BareSweepTest, AsksTheGameWhatThePluginsSweepAsks) {
  for (const FWeakObjectPtr& entry : Build("plugin-")) Track(ContainerOf(entry));
  const std::vector<FWeakObjectPtr> bare_entries = Build("bare-");
  host_.Members().ClearLookups();

  Sweeper sweeper([] { return int64_t{0}; });
  sweeper.Run();
  const Asked plugin = TakeAsked("plugin-");
  BareSweep(bare_entries.data(), static_cast<int32_t>(bare_entries.size()));
  const Asked bare = TakeAsked("bare-");

  // The world makes the sweep ask for repairs, and pass over what needs none.
  EXPECT_EQ(plugin.repairs,
            (std::vector<std::string>{"repair started: 0/0.0", "repair started: 0/0.6",
                                      "repair started: 6/6.0", "repair started: 6/6.1"}));
  EXPECT_EQ(bare.lookups, plugin.lookups);
  EXPECT_EQ(bare.calls, plugin.calls);
  EXPECT_EQ(bare.repairs, plugin.repairs);
}

}  // namespace
}  // namespace mendwell::testing
