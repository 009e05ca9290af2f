// The world's save: what loads, what is refused, and that a save never goes lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim_test_support.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "standin/control.h"
#include "standin/plugins.h"

#ifdef __linux__
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// ---- The world's save ----------------------------------------------------------------------

// A server root of its own, with nothing but the save's folder: its first run lays out the rest.
class ServerRoot {
 public:
  ServerRoot() { LayOutFolders(Path()); }
  // A test may leave the save's folder read-only; the folder goes all the same.
  ~ServerRoot() {
    std::error_code ignored;
    fs::permissions(Saved(), fs::perms::owner_all, ignored);
  }
  ServerRoot(const ServerRoot&) = delete;
  ServerRoot& operator=(const ServerRoot&) = delete;

  const fs::path& Path() const { return dir_.Path(); }
  fs::path Saved() const { return Path() / "ShooterGame" / "Saved"; }
  fs::path World() const { return Saved() / "world.json"; }

  ProgramRun Run(const std::string& script) const { return RunInRoot(Path(), script); }

 private:
  TempDir dir_;
};

// What lies in the save's folder besides the save: a run leaves nothing of its own there.
std::vector<std::string> BesideTheSave(const ServerRoot& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root.Saved())) {
    const std::string name = entry.path().filename().string();
    // The lock of the save's folder stays, empty and harmless, as the root's own does.
    if (name != "world.json" && name != "mendwell-sim.lock") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A save as the simulator writes it, small enough to edit into every kind of bad one.
const std::string kGoodSave = R"({
  "players": [{"id": "alice", "character": true, "name": "Alice \"{the}\""}],
  "creatures": [{"id": "rex"}],
  "containers": [
    {"id": "box", "desc": "Tool box", "box": "Tools", "place": [1200.5, -350.25, 40],
     "remote": true, "repairing": true,
     "resources": 7,
     "items": [{"id": "pick", "durability": 10.0, "max_durability": 100.0, "cost": 2,
                "time": 3, "repairing": true, "repair_left": 2},
               {"id": "axe", "durability": 50.5, "max_durability": 60.0}],
     "queue": ["pick"]},
    {"id": "bare", "desc": "Crate", "box": "", "inventory": false}
  ]
}
)";

TEST(WorldSave, AGoodSaveLoadsAndIsWrittenBackAsItWas) {
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  ProgramRun outcome = root.Run(
      "expect durability box pick 10\nexpect durability box axe 50.5\ntick\n"
      "expect durability box pick 10\ntick\nexpect durability box pick 100\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string first = ReadAll(root.World());
  EXPECT_NE(first.find("\"resources\": 7"), std::string::npos) << first;
  EXPECT_NE(first.find("\"cost\": 2"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("name": "Alice \"{the}\"")"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("place": [1200.5, -350.25, 40])"), std::string::npos) << first;
  EXPECT_EQ(first.find("\"place\"", first.find("\"bare\"")), std::string::npos)
      << "a box without a root component has no place";
  outcome = root.Run("expect durability box axe 50.5\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadAll(root.World()), first);
  EXPECT_TRUE(BesideTheSave(root).empty());
}

// A repair under way when the world was saved goes on for the seconds it had left, and ends: one
// with no second left ends at the first second, even at game time 0.
TEST(WorldSave, ARepairUnderWayInTheSaveEndsWhenItsTimeIsUp) {
  for (const int left : {0, 1, 3}) {
    SCOPED_TRACE(left);
    const ServerRoot root;
    WriteAll(root.World(),
             Replaced(kGoodSave, "\"repair_left\": 2", fmt::format("\"repair_left\": {}", left)));
    const int seconds = std::max(left, 1);
    std::string script = "expect durability box pick 10\n";
    if (seconds > 1) script += fmt::format("tick {}\nexpect durability box pick 10\n", seconds - 1);
    script += "tick\nexpect durability box pick 100\n";
    const ProgramRun outcome = root.Run(script);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(ReadAll(root.World()).find("repair_left"), std::string::npos) << "it never ended";
  }
}

// The game saves what it is still destroying as gone: the next start does not have it.
TEST(WorldSave, ABoxBeingDestroyedIsLeftOutOfTheSave) {
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  const ProgramRun outcome = root.Run("begin-destroy box\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string saved = ReadAll(root.World());
  EXPECT_EQ(saved.find(R"("id": "box")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("id": "bare")"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("id": "alice")"), std::string::npos) << saved;
}

struct LoadCase {
  const char* name;
  std::string from;  // a text of the good save, and what replaces it
  std::string to;
  std::string phrase;
};
// GoogleTest would print the bytes of the case, unset string buffers and all.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class BadSaveTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(BadSaveTest, IsRefusedWithTheReasonAndNeverSavedOver) {
  const LoadCase& c = GetParam();
  const std::string save = c.from.empty() ? c.to : Replaced(kGoodSave, c.from, c.to);
  const ServerRoot root;
  WriteAll(root.World(), save);
  const ProgramRun outcome = root.Run("show\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot load the world from " + root.World().string() + ": "),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(root.World().string() + " is as it was"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out.find("> show"), std::string::npos) << "the script ran";
  EXPECT_TRUE(ReadAll(root.World()) == save) << "the save was written over";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, BadSaveTest,
    ::testing::Values(
        LoadCase{"DurabilityBeyondFloat", "\"durability\": 10.0", "\"durability\": 1e39",
                 "item \"pick\" of container \"box\": \"durability\" must be a number from 0 "
                 "to 3.40282e+38, not 1e+39"},
        LoadCase{"DurabilitySavedAsNull", "\"max_durability\": 100.0", "\"max_durability\": null",
                 "\"max_durability\" must be a number from 0"},
        LoadCase{"NegativeDurability", "\"durability\": 50.5", "\"durability\": -1",
                 "item \"axe\" of container \"box\": \"durability\" must be a number from 0"},
        LoadCase{"DurabilityAboveMaximum", "\"durability\": 50.5", "\"durability\": 60.5",
                 "item \"axe\" of container \"box\": the durability 60.5 is above its maximum 60"},
        LoadCase{"ResourcesBeyondInt64", "\"resources\": 7", "\"resources\": 1e300",
                 "container \"box\": \"resources\" must be a whole number from 0 to "
                 "9223372036854775807, not 1e+300"},
        LoadCase{"CostBeyondInt64", "\"cost\": 2", "\"cost\": 9223372036854775808",
                 "\"cost\" must be a whole number from 0 to 9223372036854775807"},
        LoadCase{"NegativeCost", "\"cost\": 2", "\"cost\": -2", "\"cost\" must be a whole number"},
        LoadCase{"CostNotWhole", "\"cost\": 2", "\"cost\": 2.5", "\"cost\" must be a whole number"},
        LoadCase{"NegativeTime", "\"time\": 3", "\"time\": -3",
                 "\"time\" must be a whole number from 1 to"},
        LoadCase{"NegativeRepairLeft", "\"repair_left\": 2", "\"repair_left\": -2",
                 "\"repair_left\" must be a whole number from 0 to"},
        LoadCase{"PlaceOfTwoNumbers", "\"place\": [1200.5, -350.25, 40]", "\"place\": [1, 2]",
                 "container \"box\": \"place\" must be a list of three numbers, not [1,2]"},
        LoadCase{"PlaceBeyondFloat", "\"place\": [1200.5, -350.25, 40]", "\"place\": [1, 2, 1e39]",
                 "container \"box\": \"place\" must be three numbers the game's floats hold"},
        LoadCase{"PlaceOfText", "\"place\": [1200.5, -350.25, 40]", "\"place\": [1, \"2\", 3]",
                 "\"place\" must be three numbers the game's floats hold"},
        LoadCase{"DuplicateActorId", "{\"id\": \"rex\"}", "{\"id\": \"alice\"}",
                 "creature 1: the id \"alice\" is taken by one before it"},
        LoadCase{"DuplicateContainerId", "\"id\": \"bare\"", "\"id\": \"box\"",
                 "container 2: the id \"box\" is taken by one before it"},
        LoadCase{"DuplicateItemId", "\"id\": \"axe\"", "\"id\": \"pick\"",
                 "item 2 of container \"box\": the id \"pick\" is taken by one before it"},
        LoadCase{"ReservedIdNothing", "\"id\": \"alice\"", "\"id\": \"nothing\"",
                 "player 1: the id \"nothing\" is a word of the script"},
        LoadCase{"ReservedIdDash", "\"id\": \"bare\"", "\"id\": \"-\"",
                 "container 2: the id \"-\" is a word of the script"},
        LoadCase{"IdOfACharacter", "{\"id\": \"rex\"}", "{\"id\": \"alice.character\"}",
                 "creature 1: the id \"alice.character\" ends in \".character\""},
        LoadCase{"IdOfAnInventory", "\"id\": \"bare\"", "\"id\": \"box.inventory\"",
                 "container 2: the id \"box.inventory\" ends in \".inventory\""},
        LoadCase{"IdNotText", "\"id\": \"rex\"", "\"id\": 7", "\"id\" must be a text, not 7"},
        LoadCase{"ItemsWithoutInventory", "\"inventory\": false",
                 "\"inventory\": false, \"items\": [{\"id\": \"x\"}]",
                 "container \"bare\": it has no inventory, yet holds items"},
        LoadCase{"QueueNamesNoItem", "\"queue\": [\"pick\"]", "\"queue\": [\"saw\"]",
                 "container \"box\": its queue names \"saw\", which is none of its items"},
        LoadCase{"FlagNotBoolean", "\"remote\": true", "\"remote\": \"yes\"",
                 "\"remote\" must be true or false, not \"yes\""},
        LoadCase{"ListNotAList", "\"creatures\": [{\"id\": \"rex\"}]", "\"creatures\": {}",
                 "the save: \"creatures\" must be a list, not {}"},
        LoadCase{"NotAnObject", "", "[1, 2]", "the save: it must be an object, not [1,2]"},
        LoadCase{"NotJson", "", "{\"players\": [", "parse_error"},
        LoadCase{"NameHoldsANul", "\"Crate\"", "\"Cr\\u0000ate\"",
                 "container \"bare\": \"desc\" holds a NUL character, where the game's names "
                 "end"},
        LoadCase{"IdHoldsANul", "\"rex\"", "\"r\\u0000ex\"",
                 "creature 1: an id holds no NUL character"},
        LoadCase{"IdNotUtf8", "\"alice\"", "\"alice\xff\"",
                 "line 2, column 28: byte 0xFF is not UTF-8; a save holds UTF-8 only"},
        LoadCase{"NestedTwentyThousandLevels", "", std::string(20000, '['),
                 "line 1, column 6: lists and objects nest deeper than the 5 levels a save has"},
        // Whole JSON, which the library reads, then copies and destroys one level per call.
        LoadCase{"PlayersNestedTwentyThousandLevels", "",
                 "{\"players\": " + std::string(20000, '[') + std::string(20000, ']') + "}",
                 "line 1, column 17: lists and objects nest deeper than the 5 levels"},
        LoadCase{"PlayersNestedAHundredThousandLevels", "",
                 "{\"players\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
                 "lists and objects nest deeper than the 5 levels"},
        LoadCase{"NestedInsideAnItem", "\"cost\": 2", "\"cost\": [[2]]",
                 "lists and objects nest deeper than the 5 levels"}),
    CaseName<LoadCase>);

TEST(WorldSave, ARestartThatCannotReadTheSaveNeverSavesOverIt) {
  const ServerRoot root;
  Server server(root.Path());
  server.Start();
  server.AddContainer("box", {});
  server.AddItem("box", "relic", {});
  server.Save();
  // A durability no script can give: the save holds it, and the load refuses it.
  server.Item("box", "relic")->Durability = 150;
  EXPECT_THROW(server.Restart(), std::runtime_error);
  const std::string broken = ReadAll(root.World());
  EXPECT_NE(broken.find("\"durability\": 150,"), std::string::npos) << broken;
  ASSERT_TRUE(server.UnreadableSave().has_value());
  EXPECT_EQ(*server.UnreadableSave(), root.World());
  EXPECT_TRUE(standin::world().Actors().empty());
  try {
    server.Save();
    ADD_FAILURE() << "the save went ahead";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("the world is not saved"), std::string::npos)
        << error.what();
  }
  EXPECT_THROW(server.Restart(), std::runtime_error);
  server.Stop();
  EXPECT_EQ(ReadAll(root.World()), broken);
}

// After a save that could not be made, the save before it is whole and nothing is left beside it.
[[maybe_unused]] void ExpectTheOldSaveKept(const ServerRoot& root, const ProgramRun& outcome,
                                           const std::string& old, const std::string& reason) {
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot save the world to " + root.World().string()),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(reason), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("the file is left as it was"), std::string::npos) << outcome.err;
  EXPECT_TRUE(ReadAll(root.World()) == old) << "the old save was changed";
}

TEST(WorldSave, TextsOfEveryKindComeBackFromTheSaveAsTheyWere) {
  const ServerRoot root;
  Server server(root.Path());
  server.Start();
  const std::string desc = "a \"quoted\" \\ back\tslash\nnew\x01line \xC3\xA9 \xE2\x9C\x93 /";
  standin::ContainerSetup setup;
  setup.desc = desc;
  setup.box = "";
  server.AddContainer("box \"one\"", setup);
  server.AddItem("box \"one\"", "p\\ck", {});
  server.Restart();
  EXPECT_EQ(standin::world().DescriptiveName(server.Container("box \"one\"")), desc);
  EXPECT_EQ(standin::world().BoxName(server.Container("box \"one\"")), "");
  EXPECT_NO_THROW(server.Item("box \"one\"", "p\\ck"));
  server.Stop();
}

// One rule for ids and names: what a script is refused, no save holds; what it is given, the
// save gives back.
TEST(WorldSave, WhatAScriptAcceptsSavesAndLoadsBackAndWhatNoSaveHoldsItRefuses) {
  const ServerRoot root;
  Server server(root.Path());
  server.Start();
  server.AddContainer("box", {});
  for (const char* id : {"nothing", "-", ""}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(server.AddItem("box", id, {}), ScriptError);
    EXPECT_THROW(server.AddPlayer(id, true), ScriptError);
  }
  const std::string odd_ids[] = {"x=y", "\xE2\x9C\x93", "nothing2", "--"};
  for (const std::string& id : odd_ids) server.AddItem("box", id, {});
  server.Restart();
  for (const std::string& id : odd_ids) EXPECT_NO_THROW(server.Item("box", id)) << id;
  server.Stop();

  static constexpr char kLine[] = "container crate desc=\"a\0b\"\n";
  const ProgramRun nul = root.Run(std::string(kLine, sizeof kLine - 1));
  EXPECT_EQ(nul.status, 2);
  EXPECT_NE(nul.err.find("the line holds a NUL character at column 24"), std::string::npos)
      << nul.err;
}

TEST(WorldSave, ANumberNoSaveCanHoldFailsTheSaveAndKeepsTheOldOne) {
  const ServerRoot root;
  Server server(root.Path());
  server.Start();
  server.AddContainer("box", {});
  server.AddItem("box", "relic", {});
  server.Save();
  const std::string good = ReadAll(root.World());
  server.Item("box", "relic")->MaxDurability = std::numeric_limits<float>::infinity();
  try {
    server.Save();
    ADD_FAILURE() << "the save went ahead";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what())
                  .find("item \"relic\" of container \"box\" has the max_durability inf, which "
                        "no save can hold; the file is left as it was"),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(ReadAll(root.World()), good);
  server.Item("box", "relic")->MaxDurability = 100;
  server.Stop();
}

#if !defined(_WIN32)
// Symbolic links, as a Linux server's folders hold them (wine makes none).
// What lies where a save was once written aside is never opened: not a link to the save itself,
// which would empty it, nor a folder.
TEST(WorldSave, WhatLiesBesideTheSaveIsNeverWrittenThrough) {
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  fs::create_symlink("world.json", root.Saved() / "world.json.new");
  fs::create_directory(root.Saved() / "world.json.new-1-1");
  ASSERT_EQ(root.Run("container crate\n").status, 0);
  EXPECT_NE(ReadAll(root.World()).find("\"crate\""), std::string::npos);
  EXPECT_NE(ReadAll(root.World()).find("\"rex\""), std::string::npos) << "the world was lost";
  EXPECT_EQ(BesideTheSave(root),
            (std::vector<std::string>{"world.json.new", "world.json.new-1-1"}));
  EXPECT_TRUE(fs::is_symlink(root.Saved() / "world.json.new")) << "not ours to remove";
}

// A run killed while it saved leaves its unfinished save beside the world, under a name that a
// later run of the same process number (as in a container) would want again: the next run that
// holds the root's lock clears them, and saves whatever their number.
TEST(WorldSave, WhatAStoppedSaveLeftIsClearedAndNeverFailsTheSave) {
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  // This process's number, as a container's next run has it, with every serial it may reach.
  const int process = static_cast<int>(::getpid());
  for (int serial = 1; serial <= 5000; ++serial) {
    WriteAll(root.Saved() / fmt::format("world.json.new-{}-{}", process, serial), "{\"players\"");
  }
  WriteAll(root.Saved() / "world.json.new-12-3", "{}");
  WriteAll(root.Saved() / "world.json.new-x-3", "not ours by its name");
  fs::create_directory(root.Saved() / "world.json.new-1-1");
  ASSERT_EQ(root.Run("container crate\n").status, 0);
  EXPECT_NE(ReadAll(root.World()).find("\"crate\""), std::string::npos);
  EXPECT_EQ(BesideTheSave(root),
            (std::vector<std::string>{"world.json.new-1-1", "world.json.new-x-3"}));
}

// Two roots that reach one save through a link are two servers on one world: while one runs,
// the other is refused in words, and what the one is writing beside the save is left alone.
TEST(WorldSave, TwoRootsThatShareASaveThroughALinkAreNeverServedAtOnce) {
  const struct {
    const char* name;
    void (*link)(const ServerRoot& a, const ServerRoot& b);
  } cases[] = {
      {"a linked Saved folder",
       [](const ServerRoot& a, const ServerRoot& b) {
         fs::remove(b.Saved());
         fs::create_directory_symlink(a.Saved(), b.Saved());
       }},
      {"a linked world.json",
       [](const ServerRoot& a, const ServerRoot& b) { fs::create_symlink(a.World(), b.World()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerRoot a;
    const ServerRoot b;
    WriteAll(a.World(), kGoodSave);
    c.link(a, b);
    const fs::path under_way = a.Saved() / "world.json.new-17315-1";
    {
      // A's server, in the middle of a save.
      RootLock a_runs(a.Path());
      ASSERT_TRUE(a_runs.CoverSave(a.World()));
      WriteAll(under_way, "{\"players\"");
      const ProgramRun second = b.Run("container crate\n");
      EXPECT_EQ(second.status, 2);
      EXPECT_NE(second.err.find("the save " + fs::canonical(a.World()).string() +
                                " is in use by process "),
                std::string::npos)
          << second.err;
      EXPECT_NE(second.err.find("through a link"), std::string::npos) << second.err;
      EXPECT_TRUE(fs::exists(under_way)) << "a save under way was removed";
      EXPECT_EQ(ReadAll(a.World()), kGoodSave);
    }
    // Once A's server is gone, B's is the one on that world, and clears what A's left.
    const ProgramRun alone = b.Run("container crate\n");
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_FALSE(fs::exists(under_way));
    EXPECT_NE(ReadAll(a.World()).find("\"crate\""), std::string::npos);
    EXPECT_NE(ReadAll(a.World()).find("\"rex\""), std::string::npos) << "A's world was lost";
  }
}

TEST(WorldSave, ALinkedSaveIsSavedWhereItLeadsAndALinkToNothingStopsTheStart) {
  const ServerRoot root;
  fs::create_directories(root.Saved());
  const fs::path elsewhere = root.Path() / "backups";
  fs::create_directories(elsewhere);
  WriteAll(elsewhere / "world-1.json", kGoodSave);
  fs::create_symlink(elsewhere / "world-1.json", root.World());
  ASSERT_EQ(root.Run("container crate\n").status, 0);
  EXPECT_TRUE(fs::is_symlink(root.World())) << "the link was replaced by a file";
  EXPECT_NE(ReadAll(elsewhere / "world-1.json").find("\"crate\""), std::string::npos);

  fs::remove(elsewhere / "world-1.json");
  const ProgramRun dangling = root.Run("container box2\n");
  EXPECT_EQ(dangling.status, 2);
  EXPECT_NE(dangling.err.find("it is a link that leads nowhere"), std::string::npos)
      << dangling.err;
  EXPECT_TRUE(fs::is_symlink(root.World()));
  EXPECT_FALSE(fs::exists(elsewhere / "world-1.json")) << "an empty world was saved through it";
}

#endif

#ifdef __linux__
// 20 containers with long names: several kilobytes of save.
std::string ABigWorld() {
  std::string script;
  for (int i = 0; i < 400; ++i) {
    script += "container c" + std::to_string(i) + " desc=\"" + std::string(100, 'x') + "\"\n";
  }
  return script;
}

TEST(WorldSave, AWriteThatFailsKeepsTheOldSave) {
  const ServerRoot root;
  LayOutRoot(root.Path());
  WriteAll(root.World(), kGoodSave);
  const TempFile script(ABigWorld());
  // Past 4 KiB every write to a file fails, as on a full disk; the signal that would end the
  // process instead is ignored.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProgramRun outcome =
      RunProgram({"--root", root.Path().string(), "--script", script.Path().string()});
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  // The limit holds for this process's own output too where that is a file (a log, as under
  // valgrind): the trace it failed to write left the streams failed for every later test.
  std::cout.clear();
  std::cerr.clear();
  ExpectTheOldSaveKept(root, outcome, kGoodSave, "File too large");
  EXPECT_TRUE(BesideTheSave(root).empty());
}

TEST(WorldSave, AReadOnlyFolderKeepsTheOldSave) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; see SmallDisk below";
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  fs::permissions(root.Saved(), fs::perms::owner_read | fs::perms::owner_exec);
  ExpectTheOldSaveKept(root, root.Run("container crate\n"), kGoodSave, "Permission denied");
}

// A small tmpfs over ShooterGame/Saved, as a disk that fills up or turns read-only.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (mount("tmpfs", root_.Saved().c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(root_.Saved().c_str(), MNT_DETACH);
  }

  ServerRoot root_;
  bool mounted_ = false;
};

TEST_F(SmallDisk, ASaveThatDoesNotFitKeepsTheOldOne) {
  ASSERT_EQ(root_.Run("container box desc=\"Tool box\"\n").status, 0);
  const std::string old = ReadAll(root_.World());
  ASSERT_NE(old.find("Tool box"), std::string::npos);
  ExpectTheOldSaveKept(root_, root_.Run(ABigWorld()), old, "No space left on device");
  EXPECT_TRUE(BesideTheSave(root_).empty());
  const ProgramRun next = root_.Run("expect desc box \"Tool box\"\n");
  EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(SmallDisk, AReadOnlyDiskKeepsTheOldSave) {
  ASSERT_EQ(root_.Run("container box desc=\"Tool box\"\n").status, 0);
  const std::string old = ReadAll(root_.World());
  ASSERT_EQ(mount(nullptr, root_.Saved().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  ExpectTheOldSaveKept(root_, root_.Run("container crate\n"), old, "Read-only file system");
}
#endif

TEST(WorldShow, UnlimitedResourcesArePlenty) {
  standin::World& world = standin::world();
  world.Clear();
  standin::ContainerSetup counted;
  counted.resources = 7;
  EXPECT_NE(DescribeActor(world.AddContainer("box", {})).find(" resources=plenty"),
            std::string::npos);
  EXPECT_NE(DescribeActor(world.AddContainer("crate", counted)).find(" resources=7"),
            std::string::npos);
  world.Clear();
}

}  // namespace
}  // namespace mendwell::sim
