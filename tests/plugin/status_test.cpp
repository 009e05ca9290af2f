// The status and RCON commands: what an operator reads, and that it costs the game nothing.
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "repair/sweep.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

class StatusTest : public PluginTest {
 protected:
  // A millisecond a read, so that a sweep's time reads the same on every machine.
  static int64_t Clock() {
    static int64_t now = 0;
    return now += 1'000'000;
  }

  // The status line on the console, checked to be the same over RCON.
  std::string Status() {
    if (admin_ == nullptr) {
      admin_ = world_.AddPlayer("admin");
      world_.SetAdmin(admin_, true);
    }
    // Counted from here because a console reload also sends this admin a message: the list need
    // not be empty, and the status must add exactly one.
    const size_t before = admin_->ServerMessages.size();
    EXPECT_TRUE(host_.Registry().Console(admin_, "Mendwell.Status"));
    EXPECT_EQ(admin_->ServerMessages.size(), before + 1);
    const standin::ServerMessage& message = admin_->ServerMessages.back();
    EXPECT_EQ(message.color.R, 1.0f) << "in white";
    EXPECT_EQ(message.color.B, 1.0f) << "in white";
    EXPECT_TRUE(host_.Rcon().Send("Mendwell.Status", 11));
    // The answers are those to the latest request, so comparing them with a one-line list also
    // shows that RCON got no second line.
    EXPECT_EQ(host_.Rcon().Answers(), Lines{message.text});
    return message.text;
  }

  void TrackMarkedBox(const std::string& id) {
    auto* box = world_.AddContainer(id, {.desc = "Chest - Mendwell: ON"});
    world_.AddItem(box, id + ".pick", {.durability = 10});
    Track(box);
  }

  AShooterPlayerController* admin_ = nullptr;
};

TEST_F(StatusTest, WithNothingTrackedItSaysSo) {
  Load(&Clock);
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 0 boxes tracked (0 entries); no "
            "sweep yet");
  EXPECT_EQ(PluginLogAt(standin::kLogInfo), Lines{RestoredLine(0)})
      << "the restore runs first; the status writes no log line";
}

TEST_F(StatusTest, ItTellsTheBoxesAndWhatTheLatestSweepDid) {
  Load(&Clock);
  host_.Timer().Advance(1);  // the restore runs and finds nothing
  TrackMarkedBox("a");
  TrackMarkedBox("b");
  // A second entry for the same box: the list keeps it, so the status tells 2 boxes but 3 entries.
  Track(world_.FindAs<APrimalStructureItemContainer>("a"));
  host_.Timer().Advance(1);  // a's pick is under repair when a comes round again
  // Two reads of the clock, one at each end of the sweep, make 1.000 ms; without a budget nothing
  // reads it in between.
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 2 boxes tracked (3 entries); last "
            "sweep 3 entries, asked 2 repairs, took 1.000 ms");

  // The new file disables the plugin and sets a budget, and the timer stands still after it. The
  // report must keep the terms its sweep ran under: judged by the 0.5 ms just set, its 1.000 ms
  // would read as over the budget.
  WriteConfig(
      ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell", "SweepBudgetMs": 0.5)"));
  host_.Registry().Console(admin_, "Mendwell.Reload");
  EXPECT_EQ(Status(),
            "Mendwell is disabled, chat command \"/mendwell\"; 2 boxes tracked (3 entries); last "
            "sweep 3 entries, asked 2 repairs, took 1.000 ms")
      << "the latest sweep, as it ran";
}

TEST_F(StatusTest, ASweepCutShortByItsBudgetSaysHowFarItGot) {
  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "SweepBudgetMs": 0.5)"));
  Load(&Clock);
  host_.Timer().Advance(1);
  for (const char* id : {"a", "b", "c"}) TrackMarkedBox(id);
  host_.Timer().Advance(1);
  // Three reads make 2.000 ms: at the start, after the first box and at the end. The second finds
  // 1 ms gone, more than 0.5, so b and c wait, and the place is told counting from one: entry 2 of
  // 3.
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 3 boxes tracked (3 entries); last "
            "sweep 1 entry, asked 1 repair, took 2.000 ms, cut short by the 0.5 ms budget: next at "
            "entry 2 of 3");
}

// The budget is read between boxes: a sweep that was not cut short may still have been over it.
TEST_F(StatusTest, ASweepIsWithinItsBudgetOnlyWhenItWas) {
  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "SweepBudgetMs": 0.5)"));
  Load(&Clock);
  host_.Timer().Advance(1);
  TrackMarkedBox("a");
  host_.Timer().Advance(1);
  // No entry is left to cut off after the one box: two reads, 1.000 ms, and the line says over the
  // budget, not cut short.
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 1 box tracked (1 entry); last sweep "
            "1 entry, asked 1 repair, took 1.000 ms, over the 0.5 ms budget");

  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "SweepBudgetMs": 5)"));
  host_.Registry().Console(admin_, "Mendwell.Reload");
  host_.Timer().Advance(1);
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 1 box tracked (1 entry); last sweep "
            "1 entry, asked 0 repairs, took 1.000 ms, within the 5 ms budget");
}

TEST_F(StatusTest, ACutShortSweepNamesOnlyAPlaceTheListStillHas) {
  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "SweepBudgetMs": 0.5)"));
  Load(&Clock);
  host_.Timer().Advance(1);
  for (const char* id : {"a", "b"}) TrackMarkedBox(id);
  host_.Timer().Advance(1);
  ASSERT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 2 boxes tracked (2 entries); last "
            "sweep 1 entry, asked 1 repair, took 2.000 ms, cut short by the 0.5 ms budget: next at "
            "entry 2 of 2");
  // Two players, as the host takes one line a second of each, and the sweep is not to run between.
  for (const char* id : {"b", "a"}) {
    auto* player = world_.AddPlayer(std::string("player of ") + id);
    world_.Aim(player, world_.FindAs<AActor>(id));
    // The box is marked, so the command switches it off and takes its entry out of the list.
    ASSERT_TRUE(host_.Registry().Chat(player, "/mendwell"));
    ASSERT_EQ(player->Replies.back().text, "Automatic repair is OFF");
  }
  // The report's counts stay as the sweep left them, while its place is checked against the
  // present list: with no entries left, entry 2 of 2 would point at nothing.
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 0 boxes tracked (0 entries); last "
            "sweep 1 entry, asked 1 repair, took 2.000 ms, cut short by the 0.5 ms budget: the "
            "next starts at the first entry");
}

// Players type the command registered at load; a reload that names another says when it comes.
TEST_F(StatusTest, ANewChatCommandIsNamedForTheNextLoadAndTheOldOneStillWorks) {
  Load(&Clock);
  WriteConfig(ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/MendWell")"));
  ASSERT_TRUE(host_.Rcon().Send("Mendwell.Reload", 3));
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\"; 0 boxes tracked (0 entries); no "
            "sweep yet")
      << "the host matches a command ignoring its letter case";
  WriteConfig(ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/repair")"));
  ASSERT_TRUE(host_.Rcon().Send("Mendwell.Reload", 3));
  EXPECT_EQ(Status(),
            "Mendwell is enabled, chat command \"/mendwell\" (\"/repair\" from the next load); "
            "0 boxes tracked (0 entries); no sweep yet");
  auto* alice = world_.AddPlayer("alice");
  world_.Aim(alice, world_.AddContainer("box", {.desc = "Chest"}));
  EXPECT_FALSE(host_.Registry().Chat(alice, "/repair"));
  EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  EXPECT_EQ(alice->Replies.back().text, "Automatic repair is ON");
}

TEST_F(StatusTest, ReloadOverRconAnswersTheConsolesWordsAndABrokenFileKeepsTheConfig) {
  Load(&Clock);
  EXPECT_TRUE(host_.Rcon().Send("Mendwell.Reload", 7));
  EXPECT_EQ(host_.Rcon().Answers(), Lines{"Reloaded config"});

  const std::string broken = ConfigWithSettings(R"("Enabled": "yes", "ChatCommand": "/mendwell")");
  WriteConfig(broken);
  auto* admin = world_.AddPlayer("admin");
  world_.SetAdmin(admin, true);
  EXPECT_TRUE(host_.Registry().Console(admin, "Mendwell.Reload"));
  ASSERT_EQ(admin->ServerMessages.size(), 1u);
  EXPECT_TRUE(host_.Rcon().Send("Mendwell.Reload", 8));
  EXPECT_EQ(host_.Rcon().Answers(), Lines{admin->ServerMessages[0].text}) << "the same words";
  // The line above shows only that both channels agree; this one pins the words to the refusal of
  // this very file.
  EXPECT_EQ(host_.Rcon().Answers(), Lines{Refusal(broken)});
  EXPECT_TRUE(IsEnabled()) << "the working configuration is kept";
}

}  // namespace
}  // namespace mendwell::testing
