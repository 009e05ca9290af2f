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

class RestoreTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    InitLogger();
  }

  std::vector<std::string> ListedIds() const {
    std::vector<std::string> ids;
    for (const FWeakObjectPtr& entry : TrackedContainers()) {
      const auto* box = ContainerOf(entry);
      ids.push_back(box ? box->Id : "(gone)");
    }
    return ids;
  }

  // The restore's lines, each checked to be written at info.
  std::vector<std::string> RestoreLines() const {
    std::vector<std::string> lines;
    for (const auto& line : PluginLog()) {
      if (line.message.rfind("Success structures loaded", 0) == 0) {
        EXPECT_EQ(line.level, 2) << "written at info";
        lines.push_back(line.message);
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

  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"marked", "lower", "middle", "no inventory"}));
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(4)});
}

TEST_F(RestoreTest, RunsOnceOneSecondAfterLoadAndAppendsToWhatIsListed) {
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  auto* fresh = world_.AddContainer("fresh", {.desc = "Chest - Mendwell: ON"});
  Load();
  Track(fresh);  // listed before the restore: it finds it again, so it is listed twice
  host_.Timer().Advance(1);
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"fresh", "marked", "fresh"}));
  host_.Timer().Advance(5);
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(2)});
}

// Until the restore has run, a command that reads the list runs it first: it never acts on a list
// that lacks the boxes switched on before the load.
TEST_F(RestoreTest, TheChatCommandBeforeTheRestoreRunsItFirst) {
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  auto* alice = world_.AddPlayer("alice");
  auto* fresh = world_.AddContainer("fresh", {.desc = "Chest"});
  Load();
  world_.Aim(alice, fresh);
  host_.Registry().Chat(alice, "/mendwell");
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"marked", "fresh"}));
  host_.Timer().Advance(3);
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"marked", "fresh"}));
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(1)});

  host_.Registry().Chat(alice, "/mendwell");
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"marked"});
}

TEST_F(RestoreTest, ABoxSwitchedOffDuringTheDelayIsNotRestored) {
  auto* alice = world_.AddPlayer("alice");
  world_.Aim(alice, world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"}));
  Load();
  host_.Registry().Chat(alice, "/mendwell");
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
  world_.BeginDestroy(box);
  Load();
  host_.Timer().Advance(2);
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
}

TEST_F(RestoreTest, RunsWhileDisabledAndTheSweepThenWaits) {
  WriteConfig(ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell")"));
  auto* box = world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(box, "pick", {.durability = 10});
  Load();
  host_.Timer().Advance(3);
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"marked"});
  EXPECT_EQ(world_.Calls("marked.inventory", "UPrimalInventoryComponent.ServerRepairItem"), 0);
}

TEST_F(RestoreTest, AWorldWithoutMarkedBoxesStillLogsSuccess) {
  world_.AddContainer("plain", {.desc = "Chest"});
  RestoreTrackedContainers();
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(0)});
}

// The host loads its plugins at the engine's start, before the world: its status is Loading until
// the game mode's begin-play.
class StartingServerTest : public RestoreTest {
 protected:
  StartingServerTest() { server_starting_ = true; }
};

TEST_F(StartingServerTest, TheRestoreWaitsForTheWorldAndRunsAtTheFirstTimerCallThatFindsItReady) {
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON"});
  auto* alice = world_.AddPlayer("alice");
  Load();
  host_.Timer().Advance(3);  // its turn comes on a world still loading
  world_.Aim(alice, nullptr);
  host_.Registry().Chat(alice, "/mendwell");  // nor does a command run it then
  EXPECT_TRUE(ListedIds().empty());
  EXPECT_TRUE(RestoreLines().empty());

  host_.BeginPlay();
  EXPECT_TRUE(ListedIds().empty()) << "not before the next timer call";
  host_.Timer().Advance(1);
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"marked"});
  host_.Timer().Advance(3);
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(1)});
}

struct FirstCommand {
  const char* name;
  const char* over;  // "rcon", "console" (an admin's) or "chat" (a player's at a box of team 7)
  const char* line;
  std::string answer;  // the answer, or the chat reply
};
void PrintTo(const FirstCommand& c, std::ostream* out) { *out << c.name; }

class FirstCommandTest : public RestoreTest, public ::testing::WithParamInterface<FirstCommand> {};

// Right after a load, before the restore's turn: each command that reads the list sees the box
// switched on before the load, as it would a second later.
TEST_P(FirstCommandTest, SeesTheListWhole) {
  const FirstCommand& c = GetParam();
  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "MaxBoxesPerTeam": 1)"));
  world_.AddContainer("marked", {.desc = "Chest - Mendwell: ON", .team = 7});
  auto* spare = world_.AddContainer("spare", {.desc = "Spare", .team = 7});
  auto* player = world_.AddPlayer("player");
  world_.SetTeam(player, 7);
  world_.SetAdmin(player, std::string_view(c.over) == "console");
  Load();

  std::string answer;
  if (std::string_view(c.over) == "rcon") {
    EXPECT_TRUE(host_.Rcon().Send(c.line));
    answer = host_.Rcon().Answers().empty() ? "" : host_.Rcon().Answers()[0];
  } else if (std::string_view(c.over) == "console") {
    EXPECT_TRUE(host_.Registry().Console(player, c.line));
    answer = player->ServerMessages.empty() ? "" : player->ServerMessages[0].text;
  } else {
    world_.Aim(player, spare);
    EXPECT_TRUE(host_.Registry().Chat(player, c.line));
    answer = player->Replies.empty() ? "" : player->Replies[0].text;
    EXPECT_EQ(world_.DescriptiveName(spare), "Spare") << "refused by the cap";
  }
  EXPECT_EQ(answer, c.answer);
  host_.Timer().Advance(2);
  EXPECT_EQ(RestoreLines(), std::vector<std::string>{RestoredLine(1)}) << "once";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FirstCommandTest,
    ::testing::Values(
        // Refused: the sample config has no TooManyBoxes text.
        FirstCommand{"TheCap", "chat", "/mendwell", "No message"},
        FirstCommand{"List", "rcon", "Mendwell.List",
                     "\"Chest\" (team 7), place unknown: 0 items, 0 damaged"},
        FirstCommand{"ListOnTheConsole", "console", "Mendwell.List",
                     "\"Chest\" (team 7), place unknown: 0 items, 0 damaged"},
        FirstCommand{"Off", "rcon", "Mendwell.Off 7",
                     "Switched automatic repair off for 1 box of team 7"},
        FirstCommand{"Status", "rcon", "Mendwell.Status",
                     "Mendwell is enabled, chat command \"/mendwell\"; 1 box tracked (1 entry); "
                     "no sweep yet"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mendwell::testing
