// The admin commands "Mendwell.List" and "Mendwell.Off": what they answer and what Off switches.
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "marking/tracked_containers.h"
#include "plugin/admin.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kUsage = "Usage: Mendwell.Off <team number>|all";

class AdminCommandsTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    // Written before Load, so that the plugin starts with these settings. LogSwitches is on
    // because the refusal test proves that the file was not read again by finding this setting
    // unchanged.
    WriteConfig(
        ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "LogSwitches": true)"));
    Load();
    admin_ = world_.AddPlayer("admin");
    world_.SetAdmin(admin_, true);
    player_ = world_.AddPlayer("player");
  }

  // A box switched on with the chat command, so that its names carry the marks.
  APrimalStructureItemContainer* OnBox(const std::string& id, int32_t team) {
    // The id doubles as the box's name, so a test can look for the id in lists and log lines. The
    // box must be new: the chat command toggles, and on a marked box it would answer OFF and fail
    // the check below.
    auto* box = world_.AddContainer(id, {.desc = "Chest", .box = id, .team = team});
    world_.Aim(player_, box);
    EXPECT_TRUE(host_.Registry().Chat(player_, "/mendwell"));
    EXPECT_EQ(player_->Replies.back().text, "Automatic repair is ON");
    return box;
  }

  // What the admin's console shows for `line`, checked to be what RCON answers, line by line.
  Lines Run(const std::string& line) {
    // Messages pile up on the player over the test, so only those after this count belong to the
    // line just run.
    const size_t before = admin_->ServerMessages.size();
    EXPECT_TRUE(host_.Registry().Console(admin_, line));
    Lines shown;
    for (size_t i = before; i < admin_->ServerMessages.size(); ++i) {
      shown.push_back(admin_->ServerMessages[i].text);
    }
    return shown;
  }
  Lines RunOverRcon(const std::string& line) {
    EXPECT_TRUE(host_.Rcon().Send(line, 5));
    // However many lines an answer has, it must come as one packet; the lines are split from its
    // text below.
    EXPECT_EQ(host_.Rcon().Answers().size(), 1u);
    Lines lines;
    std::string text = host_.Rcon().Answers().empty() ? "" : host_.Rcon().Answers()[0];
    // Splits at line breaks. For "a\nb" the first round takes "a" and moves start to 2; the second
    // finds no break, takes the rest, "b", and stops. An empty text gives one empty line, not an
    // empty list, so a missing answer never compares equal to a real one.
    for (size_t start = 0;;) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return lines;
  }

  AShooterPlayerController* admin_ = nullptr;
  AShooterPlayerController* player_ = nullptr;
};

TEST_F(AdminCommandsTest, AnEmptyListSaysSo) {
  EXPECT_EQ(Run("Mendwell.List"), Lines{"No boxes are tracked"});
  EXPECT_EQ(RunOverRcon("Mendwell.List"), Lines{"No boxes are tracked"});
}

TEST_F(AdminCommandsTest, TheListNamesEachBoxOnceWithItsTeamAndItems) {
  // Three items but one damaged: the sword counts, the pick has no durability set, and the
  // blueprint does not count although its durability is 10.
  auto* vault = OnBox("vault", 1000007);
  world_.AddItem(vault, "sword", {.durability = 30});
  world_.AddItem(vault, "pick");
  world_.AddItem(vault, "plan", {.durability = 10, .blueprint = true});
  Track(vault);  // listed twice
  // Tracked directly, without the chat command. The name holds a quote, a line break and braces:
  // the first two must come out escaped so that a box stays on one line, and the braces must pass
  // through formatting untouched.
  auto* odd = world_.AddContainer("odd", {.desc = "Chest - Mendwell: ON", .box = "a\"b\n{}"});
  world_.AddItem(odd, "axe", {.durability = 5});
  Track(odd);
  // This box is tracked and then destroyed, so its entry is still there, but the expected list has
  // no line for it.
  world_.Destroy(OnBox("gone", 3));
  const Lines expected = {"\"vault\" (team 1000007), place unknown: 3 items, 1 damaged",
                          "\"a\\\"b\\u000A{}\" (team 0), place unknown: 1 item, 1 damaged"};
  EXPECT_EQ(Run("Mendwell.List"), expected);
  EXPECT_EQ(RunOverRcon("Mendwell.List"), expected);
}

// A box is named as players see it, and placed where an admin can go to it.
TEST_F(AdminCommandsTest, TheListNamesBoxesAsPlayersSeeThemAndSaysWhereTheyAre) {
  // The mark and the blank before it are taken off the name, so "Gold Mendwell: ON" is listed as
  // "Gold".
  Track(world_.AddContainer("named", {.desc = "Chest - Mendwell: ON",
                                      .box = "Gold Mendwell: ON",
                                      .place = FVector{1200.4f, -350.6f, 40.5f}}));
  // Nobody named it: the game shows its description.
  Track(world_.AddContainer("unnamed", {.desc = "Forge - Mendwell: ON",
                                        .box = " Mendwell: ON",
                                        .team = 7,
                                        .place = FVector{-0.4f, 0.0f, 1e7f}}));
  // The mark is found in any letter case here, and with no box name given the description stands
  // in, so the list says "Shelf".
  Track(world_.AddContainer("lower case", {.desc = "Shelf - mendwell: on"}));
  // Coordinates are rounded to whole numbers: 1200.4 gives 1200, -350.6 gives -351 and 40.5 gives
  // 41. -0.4 must read 0 rather than -0, and 1e7 is written out in full digits instead of with an
  // exponent.
  const Lines expected = {"\"Gold\" (team 0) at 1200 -351 41: 0 items, 0 damaged",
                          "\"Forge\" (team 7) at 0 0 10000000: 0 items, 0 damaged",
                          "\"Shelf\" (team 0), place unknown: 0 items, 0 damaged"};
  EXPECT_EQ(Run("Mendwell.List"), expected);
  EXPECT_EQ(RunOverRcon("Mendwell.List"), expected);
}

// A host without the place's members still lists every box, and says the error once.
TEST_F(AdminCommandsTest, APlaceTheHostCannotFindIsUnknownAndTheListGoesOn) {
  // The box does have a place, so "place unknown" below can only come from the hidden member.
  Track(world_.AddContainer("a", {.desc = "A - Mendwell: ON", .place = FVector{1, 2, 3}}));
  host_.Members().Hide("USceneComponent.RelativeLocation");
  EXPECT_EQ(Run("Mendwell.List"), Lines{"\"A\" (team 0), place unknown: 0 items, 0 damaged"});
  EXPECT_EQ(Run("Mendwell.List"), Lines{"\"A\" (team 0), place unknown: 0 items, 0 damaged"});
  EXPECT_EQ(PluginLogAt(standin::kLogError),
            Lines{"Game member not found: USceneComponent.RelativeLocation"});
  host_.Members().ShowAll();
}

// A destroyed box is in neither, though its entry stays until the sweep drops it.
TEST_F(AdminCommandsTest, StatusAndListAgreeRightAfterABoxIsDestroyed) {
  OnBox("a", 7);
  world_.Destroy(OnBox("b", 7));
  EXPECT_EQ(Run("Mendwell.List").size(), 1u);
  // The two numbers count different things: boxes that still exist, here 1, and entries in the
  // tracked list, here 2.
  EXPECT_EQ(RunOverRcon("Mendwell.Status"),
            Lines{"Mendwell is enabled, chat command \"/mendwell\"; 1 box tracked (2 entries); no "
                  "sweep yet"});
}

TEST_F(AdminCommandsTest, TheListShowsFiftyBoxesAndCountsTheRest) {
  // Exactly fifty is the edge: all are listed and no line counts a rest. Two more boxes then give
  // 51 lines, fifty boxes and "and 2 more".
  for (int i = 0; i < 50; ++i) {
    Track(world_.AddContainer("box" + std::to_string(i), {.desc = "Chest - Mendwell: ON"}));
  }
  EXPECT_EQ(Run("Mendwell.List").size(), 50u);
  EXPECT_EQ(Run("Mendwell.List").back(), "\"Chest\" (team 0), place unknown: 0 items, 0 damaged");
  Track(world_.AddContainer("box50", {.desc = "Chest - Mendwell: ON"}));
  Track(world_.AddContainer("box51", {.desc = "Chest - Mendwell: ON"}));
  const Lines shown = Run("Mendwell.List");
  ASSERT_EQ(shown.size(), 51u);
  EXPECT_EQ(shown.back(), "and 2 more");
  EXPECT_EQ(RunOverRcon("Mendwell.List"), shown);
}

// Every letter of a name reaches the console and RCON as the game holds it.
TEST_F(AdminCommandsTest, TheListKeepsEveryLetterOfAName) {
  // Written as bytes, so the test does not depend on the source file's encoding. The names mix
  // characters of two, three and four UTF-8 bytes; the last starts with one that takes two units
  // in UTF-16.
  const char* names[] = {"\xD0\x97\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE",  // Золото
                         "\xE5\xAE\x9D\xE7\xAE\xB1",                          // 宝箱
                         "\xF0\x9F\x9B\xA1 caf\xC3\xA9"};                     // 🛡 café
  Lines expected;
  for (const char* name : names) {
    Track(world_.AddContainer(name, {.desc = "Chest - Mendwell: ON", .box = name}));
    expected.push_back("\"" + std::string(name) + "\" (team 0), place unknown: 0 items, 0 damaged");
  }
  EXPECT_EQ(Run("Mendwell.List"), expected);
  EXPECT_EQ(RunOverRcon("Mendwell.List"), expected);
}

// A name is quoted up to a length, and the whole answer fits one RCON packet however long the
// names are.
TEST_F(AdminCommandsTest, LongNamesAreCutAndTheWholeListFitsOnePacket) {
  std::string long_name;
  // The limit counts characters, not bytes: 64 of these take 192 bytes. A cut at 64 bytes would
  // end after 21 characters and split the next one.
  for (int i = 0; i < 100; ++i) long_name += "\xE5\xAE\x9D";  // 宝, three bytes each
  Track(world_.AddContainer("long", {.desc = "Chest - Mendwell: ON", .box = long_name}));
  std::string cut;
  for (int i = 0; i < 64; ++i) cut += "\xE5\xAE\x9D";
  EXPECT_EQ(
      Run("Mendwell.List"),
      Lines{"\"" + cut +
            "...\" (cut at 64 of 100 characters) (team 0), place unknown: 0 items, 0 damaged"});

  // Fifty names each of escapes, six bytes for a character: far more than a packet holds whole.
  const std::string hidden(100, '\x1B');
  // With the long name this makes fifty boxes, so the limit on their number leaves none out and
  // only the size can. 49 names cut at 64 characters, at six bytes each, come to 49 * 384 = 18816
  // bytes before the rest of their lines.
  for (int i = 0; i < 49; ++i) {
    Track(world_.AddContainer("box" + std::to_string(i),
                              {.desc = "Chest - Mendwell: ON", .box = hidden}));
  }
  const Lines shown = RunOverRcon("Mendwell.List");
  std::string answer;
  for (const std::string& line : shown) answer += (answer.empty() ? "" : "\n") + line;
  EXPECT_LE(answer.size(), kListBytes);
  ASSERT_GE(shown.size(), 2u);
  // The last line is the count, so one fewer boxes are shown than there are lines: 11 lines would
  // mean 10 boxes and "and 40 more".
  EXPECT_EQ(shown.back(), "and " + std::to_string(50 - (shown.size() - 1)) + " more");
  EXPECT_EQ(Run("Mendwell.List"), shown);
}

TEST_F(AdminCommandsTest, OffSwitchesOffEveryBoxOfTheTeamAsTheChatCommandWould) {
  auto* a = OnBox("a", 7);
  auto* b = OnBox("b", 7);
  // A second entry for the same box: the answer must still say 2 boxes, and both entries must go,
  // leaving c's alone in the list.
  Track(a);
  auto* c = OnBox("c", 3);
  EXPECT_EQ(RunOverRcon("Mendwell.Off 7"),
            Lines{"Switched automatic repair off for 2 boxes of team 7"});
  for (auto* box : {a, b}) {
    EXPECT_EQ(world_.DescriptiveName(box), "Chest");
    EXPECT_EQ(world_.BoxName(box), box->Id);
  }
  ASSERT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), c);
  EXPECT_EQ(world_.DescriptiveName(c), "Chest - Mendwell: ON");
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "Mendwell.Off 7 by RCON: Switched automatic repair off for 2 boxes of team 7: \"a\", "
            "\"b\"");

  // The boxes switched off are no longer tracked, so a repeat finds none. A team nobody has is
  // answered with a count of 0 as well, not with an error.
  EXPECT_EQ(Run("Mendwell.Off 7"), Lines{"Switched automatic repair off for 0 boxes of team 7"});
  EXPECT_EQ(Run("Mendwell.Off 12345"),
            Lines{"Switched automatic repair off for 0 boxes of team 12345"});
  EXPECT_EQ(TrackedContainers().Num(), 1);
}

// Who ran it, by the name the game shows, and which boxes: ten by name, then how many more.
TEST_F(AdminCommandsTest, OffsLogLineNamesWhoRanItAndTheBoxes) {
  // A player's name can itself look like part of the log line; the quotes around it show where it
  // ends.
  world_.SetPlayerName(admin_, "Boss (team 7)");
  for (int i = 0; i < 12; ++i) OnBox("box" + std::to_string(i), 5);
  OnBox("other", 6);
  Run("Mendwell.Off 5");
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "Mendwell.Off 5 by \"Boss (team 7)\": Switched automatic repair off for 12 boxes of "
            "team 5: \"box0\", \"box1\", \"box2\", \"box3\", \"box4\", \"box5\", \"box6\", "
            "\"box7\", \"box8\", \"box9\" and 2 more");
  host_.Log().Clear();
  // No player means the server's own console. Its answer goes to the log too, so two lines appear:
  // who switched what, then the answer.
  ASSERT_TRUE(host_.Registry().Console(nullptr, "Mendwell.Off 6"));
  EXPECT_EQ(PluginLogAt(standin::kLogInfo),
            (Lines{"Mendwell.Off 6 by the server's console: Switched automatic repair off for 1 "
                   "box of team 6: \"other\"",
                   "Switched automatic repair off for 1 box of team 6"}))
      << "and its answer, which has nobody else to go to";
  EXPECT_EQ(RunOverRcon("Mendwell.Off 6"),
            Lines{"Switched automatic repair off for 0 boxes of team 6"});
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "Mendwell.Off 6 by RCON: Switched automatic repair off for 0 boxes of team 6");
}

TEST_F(AdminCommandsTest, OffAllSwitchesOffEveryBoxAndDropsTheEntriesOfBoxesThatAreGone) {
  auto* a = OnBox("a", 7);
  OnBox("b", 3);
  // The destroyed box is not counted, so the answer says 2, yet its entry leaves the list with the
  // others.
  world_.Destroy(OnBox("gone", 3));
  EXPECT_EQ(Run("Mendwell.Off ALL"),
            Lines{"Switched automatic repair off for 2 boxes of every team"});
  EXPECT_EQ(TrackedContainers().Num(), 0);
  EXPECT_EQ(world_.DescriptiveName(a), "Chest");
}

TEST_F(AdminCommandsTest, OffAnswersAnyOtherWordWithTheUsageAndChangesNothing) {
  auto* a = OnBox("a", 7);
  // The word must be digits alone or "all", and the only one. 99999999999 is all digits but
  // exceeds the largest 32-bit team, 2147483647, so it is refused instead of wrapping round to
  // some other team.
  for (const char* line :
       {"Mendwell.Off", "Mendwell.Off seven", "Mendwell.Off 7x", "Mendwell.Off -7",
        "Mendwell.Off +7", "Mendwell.Off 99999999999", "Mendwell.Off 7 3", "Mendwell.Off alll"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Run(line), Lines{kUsage});
    EXPECT_EQ(RunOverRcon(line), Lines{kUsage});
  }
  EXPECT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(world_.DescriptiveName(a), "Chest - Mendwell: ON");
}

// The game hands console commands on from any player: each of Mendwell's asks for itself.
TEST_F(AdminCommandsTest, EveryCommandOnTheConsoleIsRefusedToAPlayerWhoIsNotAnAdmin) {
  WriteConfig(kConfig);  // a reload would read this, and stop logging switches
  for (const char* command :
       {"Mendwell.Reload", "Mendwell.Status", "Mendwell.List", "Mendwell.Off all"}) {
    SCOPED_TRACE(command);
    player_->ServerMessages.clear();
    ASSERT_TRUE(host_.Registry().Console(player_, command));
    // The answer names the command without its argument, "Mendwell.Off" for "Mendwell.Off all",
    // while the log line keeps all of it. Without a blank, find gives npos and substr takes the
    // whole text.
    const std::string name(
        std::string_view(command).substr(0, std::string_view(command).find(' ')));
    ASSERT_EQ(player_->ServerMessages.size(), 1u);
    EXPECT_EQ(player_->ServerMessages[0].text, name + " is for admins only");
    EXPECT_EQ(player_->ServerMessages[0].color.G, 0.0f) << "in red";
    EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
              std::string(command) + ": refused on the console to a player who is not an admin");
  }
  EXPECT_TRUE(IsLoggingSwitches()) << "the file was not read";
  EXPECT_EQ(RunOverRcon("Mendwell.List"), Lines{"No boxes are tracked"}) << "RCON may";
}

// The server's own console has nobody to answer: the answer is the log's.
TEST_F(AdminCommandsTest, TheServersOwnConsoleIsAnsweredInTheLog) {
  OnBox("vault", 7);
  host_.Log().Clear();
  ASSERT_TRUE(host_.Registry().Console(nullptr, "Mendwell.List"));
  ASSERT_TRUE(host_.Registry().Console(nullptr, "Mendwell.Status"));
  EXPECT_EQ(PluginLogAt(standin::kLogInfo),
            (Lines{"\"vault\" (team 7), place unknown: 0 items, 0 damaged",
                   "Mendwell is enabled, chat command \"/mendwell\"; 1 box tracked (1 entry); no "
                   "sweep yet"}));
}

TEST_F(AdminCommandsTest, OffOnTheConsoleIsRefusedToAPlayerWhoIsNotAnAdmin) {
  auto* a = OnBox("a", 7);
  // The player who switched the box on is refused as well: having the chat command gives no right
  // to the console one. The box and its entry must be unchanged afterwards.
  ASSERT_TRUE(host_.Registry().Console(player_, "Mendwell.Off 7"));
  ASSERT_EQ(player_->ServerMessages.size(), 1u);
  EXPECT_EQ(player_->ServerMessages[0].text, "Mendwell.Off is for admins only");
  EXPECT_EQ(player_->ServerMessages[0].color.G, 0.0f) << "in red";
  EXPECT_EQ(world_.DescriptiveName(a), "Chest - Mendwell: ON");
  EXPECT_EQ(TrackedContainers().Num(), 1);

  ASSERT_TRUE(host_.Registry().Console(nullptr, "Mendwell.Off 7")) << "the server's own console";
  EXPECT_EQ(TrackedContainers().Num(), 0);
  EXPECT_EQ(world_.DescriptiveName(a), "Chest");
}

}  // namespace
}  // namespace mendwell::testing
