// Tests of mendwell-sim's own parts: script errors and the operator's config check.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/validate.h"
#include "sample_config.h"
#include "sim/app.h"
#include "sim/check_config.h"
#include "sim/plugins.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "standin/control.h"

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

// Writes the given bytes to a file of its own in the temporary folder and removes that file when
// the object goes. A test passes Path() to the program under test, so the object has to stay in
// scope until that run has returned.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // Unique across the test processes that ctest runs side by side: the clock alone is not,
    // where two processes start within one of its ticks (as under wine), and one would remove
    // the other's file.
    static const std::string process_tag =
        std::to_string(std::random_device{}()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    // Tells apart the files of one process, as the tag is made once and then shared by them all.
    // The first file ends in "-0", the next in "-1"; being atomic, the counter gives no number
    // twice even if threads make files at the same time.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("mendwell-sim-test-" + process_tag + "-" + std::to_string(counter++));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test can read it. Binary mode keeps the bytes as given, which the cases with
    // Windows line ends, UTF-16 and broken UTF-8 depend on.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    // The overload that takes an error code reports a failed removal there instead of throwing,
    // since an exception leaving a destructor would end the whole test process. A file that is
    // already gone is no trouble either.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A path for a folder that does not exist yet; whatever is made there is removed at the end.
class TempDir {
 public:
  // Borrows a unique name from a TempFile that lives only for this expression: the path is copied
  // first, then the temporary removes its empty file. The name is therefore free again when the
  // constructor ends, and a test can have the program make the folder itself.
  TempDir() : path_(TempFile("").Path()) {}
  ~TempDir() {
    std::error_code ignored;
    // Removes the whole tree, or does nothing when no folder was ever made at the path. Whatever
    // is mounted or write-protected inside has to be undone before this runs, as SmallDisk and the
    // ServerRoot class do.
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// What one run of the program gave back: its exit status and the texts it wrote to the two streams
// it was handed. What it prints to the process's real standard output is not in here; the Trace
// test captures that separately.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome RunProgram(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSim(args, out, err);
  return {status, out.str(), err.str()};
}

// Names each instance of a parameterised test after its case, so a failure reads "UnclosedQuote"
// and not an index. Any case type with a `name` member will do. GoogleTest wants these names
// unique within a suite and made of letters, digits and underscores, so they can hold no spaces or
// dashes.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

// ---- Script errors: exit status 2, naming the line, before anything runs -----------------

struct ScriptCase {
  // Becomes part of the test's name through CaseName.
  const char* name;
  const char* line;  // follows a comment and a good line, so it is line 3
  // A part of the expected message, enough to tell this error from the others; the test looks for
  // it anywhere in the error output.
  const char* phrase;
};

class ScriptErrorTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptErrorTest, ExitsWithTwoNamingTheLine) {
  const ScriptCase& c = GetParam();
  const TempFile script(std::string("# a script with a bad line\nplayer alice\n") + c.line +
                        "\nexpect loaded Mendwell yes\n");
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 3: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("Server root"), std::string::npos) << "the server started";
}

// Many numbers sit just past a limit: 9223372036854775808 is one more than the largest int64,
// 4294967296 is 2^32 and would become 0 if cut to 32 bits, and 1e39 is beyond the largest float.
// The repeat of "tick 600" and "tick 401" is 1001 seconds a round, so 1000 rounds make 1001000,
// over the bound of 1000000 although each tick alone is allowed. Columns count from 1: in "player
// bob" plus one byte, that byte is column 11.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrorTest,
    ::testing::Values(
        ScriptCase{"UnknownCommand", "contianer box1", "unknown command \"contianer\""},
        ScriptCase{"UnclosedQuote", "container box1 desc=\"Tool box", "no closing \""},
        ScriptCase{"UnknownEscape", "chat alice \"a\\qb\"", "must be followed by \" or \\"},
        ScriptCase{"TextAfterQuote", "echo \"one\"two", "must be followed by a space"},
        ScriptCase{"BadYesNo", "container box1 remote=maybe", "remote= takes yes or no"},
        ScriptCase{"UnknownOption", "container box1 colour=red", "unknown option colour="},
        ScriptCase{"BadDurability", "item box1 pick durability=worn", "durability="},
        ScriptCase{"NegativeTick", "tick -1", "<seconds> must be a whole number"},
        ScriptCase{"MissingArgument", "expect desc box1", "missing"},
        ScriptCase{"UnknownExpectation", "expect sparkle", "unknown expectation \"sparkle\""},
        ScriptCase{"ExtraWord", "save now", "unexpected \"now\""},
        ScriptCase{"ExpectInRepeat", "repeat 3 \"expect loaded Mendwell yes\"",
                   "not a step that can be repeated"},
        ScriptCase{"ConfigTwoSources", "config a.json text=\"{}\"", "only one of them"},
        ScriptCase{"IdNotUtf8", "player bob\xff", "not UTF-8 text (byte 0xFF at column 11)"},
        ScriptCase{"QuotedTextNotUtf8", "container box1 desc=\"Caf\xE9\"",
                   "not UTF-8 text (byte 0xE9 at column 25)"},
        ScriptCase{"DurabilityBeyondFloat", "item box1 relic durability=1e39/1e39",
                   "durability= must be a number from 0 to 3.40282e+38, not \"1e39\""},
        ScriptCase{"DurabilityNotFinite", "item box1 relic durability=inf/inf",
                   "durability= must be a number from 0"},
        ScriptCase{"NegativeDurability", "item box1 relic durability=-5/100",
                   "durability= must be a number from 0"},
        ScriptCase{"DurabilityAboveMaximum", "item box1 relic durability=150/100",
                   "durability=150/100 is above its maximum"},
        ScriptCase{"WearBeyondFloat", "wear box1 relic 1e39", "<durability> must be a number"},
        ScriptCase{"CostBeyondInt64", "item box1 relic cost=9223372036854775808",
                   "cost= must be a whole number from 0 to 9223372036854775807"},
        ScriptCase{"ResourcesNotWhole", "container box1 resources=1e300",
                   "resources= must be a whole number from 0 to 9223372036854775807"},
        ScriptCase{"NegativeTime", "item box1 relic time=-1",
                   "time= must be a whole number from 1 to"},
        ScriptCase{"TickBeyondInt", "tick 4294967296",
                   "<seconds> must be a whole number from 0 to 1000000"},
        ScriptCase{"TickBeyondBound", "tick 2000000000", "from 0 to 1000000, not \"2000000000\""},
        ScriptCase{"RepeatBeyondBound", "repeat 4294967296 \"player bob\"",
                   "<n> must be a whole number from 1 to 1000000"},
        ScriptCase{"RepeatInARepeat", "repeat 1000 \"repeat 1000 \\\"tick 1000\\\"\"",
                   "a repeat cannot hold a repeat"},
        ScriptCase{"RepeatedTicksBeyondBound", "repeat 1000 \"tick 600\" \"tick 401\"",
                   "1000 rounds of 1001s are 1001000s of game time, more than the 1000000s"}),
    CaseName<ScriptCase>);

// The second line is well formed, so it passes the parser; that bob does not exist shows only when
// the step runs. Such a failure ends with the same status 2 and the same "line N: " prefix as a
// parse error.
TEST(ScriptRun, AStepThatCannotBeCarriedOutExitsWithTwoNamingTheLine) {
  const TempFile script("player alice\nchat bob /mendwell\n");
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 2: there is no bob"), std::string::npos) << outcome.err;
}

// The item is made with 10 of 80, so 81 is the first whole number that has to be refused. The
// parser cannot know this, as the maximum belongs to the item; the message therefore names both
// the item and its maximum.
TEST(ScriptRun, WearAboveTheMaximumExitsWithTwoNamingTheLine) {
  const TempFile script("container box1\nitem box1 pick durability=10/80\nwear box1 pick 81\n");
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 3: wear: 81 is above the maximum durability of box1/pick (80)"),
            std::string::npos)
      << outcome.err;
}

// A script that cannot be opened counts as a script error, status 2, and not as an empty script
// that would succeed with nothing done.
TEST(ScriptRun, AnUnreadableScriptExitsWithTwo) {
  const Outcome outcome = RunProgram({"--script", "/nonexistent/mendwell/script.mws"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot read the script"), std::string::npos) << outcome.err;
}

// Reads the file byte for byte, without translating line ends, so that two saves can be compared
// exactly. A file that cannot be opened gives an empty text and no error, so tests compare the
// result with something that is not empty.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's content and closes it before returning. It makes no folders and reports no
// failure, so the parent folder has to exist first. A symbolic link is followed, and the file it
// leads to is written.
void WriteAll(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// ---- Server roots: laid out as a real server's -------------------------------------------

Outcome RunInRoot(const fs::path& root, const std::string& script_text) {
  // The script lies outside the root, in the temporary folder, so that it adds nothing to the
  // folder under test. It is removed once the run has returned.
  const TempFile script(script_text);
  return RunProgram({"--root", root.string(), "--script", script.Path().string()});
}

// Starts from a path where nothing exists, so the run has to make the whole layout. The paths are
// spelled out here instead of being built by the program's helpers; HostDir is compared with them
// as well. The last check of the first run sees to it that the plugin host is not laid out a
// second time at the top of the root.
TEST(ServerRoot, ANewFolderIsLaidOutWithTheHostBesideTheExecutable) {
  const TempDir dir;
  const Outcome outcome = RunInRoot(dir.Path(), "expect loaded Mendwell yes\nsave\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const fs::path host = dir.Path() / "ShooterGame/Binaries/Win64";
  EXPECT_EQ(HostDir(dir.Path()), host);
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/config.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Plugins/Mendwell/PluginInfo.json"));
  EXPECT_TRUE(fs::is_regular_file(host / "ArkApi/Logs/ArkApi.log"));
  EXPECT_TRUE(fs::is_regular_file(dir.Path() / "ShooterGame/Saved/world.json"));
  EXPECT_FALSE(fs::exists(dir.Path() / "ArkApi"));

  // The same root again is used as it is: the world saved in it comes back.
  const Outcome again = RunInRoot(dir.Path(), "expect loaded Mendwell yes\n");
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST(ServerRoot, OneServerRunsOnARootAtATime) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  WriteAll(dir.Path() / "ShooterGame/Saved/world.json", "{}\n");
  {
    // Both the holder and the refused run are in this one process, so the lock has to turn away a
    // second taker even from the same process. The block's end releases it, after which the same
    // script succeeds.
    const RootLock held(dir.Path());  // as another server would hold it
    const Outcome second = RunInRoot(dir.Path(), "container crate\n");
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("is in use by process "), std::string::npos) << second.err;
    // The save was written as a bare "{}" beforehand. A run that went ahead would have added the
    // crate and saved on its way out, so the unchanged bytes show that it stopped before touching
    // the world.
    EXPECT_EQ(ReadAll(dir.Path() / "ShooterGame/Saved/world.json"), "{}\n") << "it saved";
  }
  // The lock goes with its holder.
  EXPECT_EQ(RunInRoot(dir.Path(), "container crate\n").status, 0);
}

// Guards against laying out a server in somebody's own folder because of a mistyped path. The
// refusal has to come before anything is created, hence the count: the one entry is the note that
// was there. The second half gives a file as the root, which gets a message of its own.
TEST(ServerRoot, AFolderThatIsNeitherEmptyNorARootIsRefusedUntouched) {
  const TempDir dir;
  fs::create_directories(dir.Path());
  std::ofstream(dir.Path() / "notes.txt") << "my own files\n";
  const Outcome outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("is not a server root"), std::string::npos) << outcome.err;
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1u) << "something was made inside it";

  const Outcome file = RunInRoot(dir.Path() / "notes.txt", "save\n");
  EXPECT_EQ(file.status, 2);
  EXPECT_NE(file.err.find("is not a folder"), std::string::npos) << file.err;
}

TEST(ServerRoot, AModuleOfTheOtherPlatformNamesTheProgramThatLoadsIt) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path folder = PluginFolder(dir.Path(), "Mendwell");
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    // Takes away the modules of both platforms, so that the foreign file made below is the only
    // one in the folder. With the native module still there the plugin would simply load.
    if (extension == ".so" || extension == ".dll") fs::remove(entry.path());
  }
#if defined(_WIN32)
  const char* foreign = "libMendwell.so";
  const char* program = "build/ci/sim/mendwell-sim --root";
#else
  const char* foreign = "Mendwell.dll";
  const char* program =
      "WINEDLLOVERRIDES=version=n,b wine build/windows/bin/mendwell-sim.exe --root";
#endif
  // The content is plain text, so the program can recognise the foreign module by its file name
  // alone. The error has to name that file and the command of the program that can load it.
  std::ofstream(folder / foreign) << "a module built for the other platform";
  const Outcome outcome = RunInRoot(dir.Path(), "save\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(foreign), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(program), std::string::npos) << outcome.err;
  // A start that failed must leave no world behind; otherwise an empty world.json would look like
  // a real save to the next run.
  EXPECT_FALSE(fs::exists(dir.Path() / "ShooterGame/Saved/world.json")) << "it saved a world";
}

TEST(ServerRoot, APluginInfoThatIsNoRegularFileIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const fs::path info = PluginFolder(dir.Path(), "Mendwell") / "PluginInfo.json";
  // The regular file has to go first, as neither a folder nor a FIFO can be made where a file
  // already has the name.
  fs::remove(info);
#if defined(_WIN32)
  fs::create_directory(info);
#else
  ASSERT_EQ(mkfifo(info.c_str(), 0600), 0);  // read, it would hold the loader for ever
#endif
  // The checks are made by the script itself: a failed expectation would give another status than
  // 0. The server has to start all the same, with the broken plugin reported in its log and left
  // out.
  const Outcome outcome = RunInRoot(
      dir.Path(),
      "expect log \"Plugin Mendwell not loaded: its PluginInfo.json is broken: it is not a "
      "regular file\"\n"
      "expect loaded Mendwell no\n");
  EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
}

TEST(ServerRoot, APluginFolderWithALongNameIsAPluginNotLoaded) {
  const TempDir dir;
  LayOutRoot(dir.Path());
  const std::string name(252, 'x');
  std::error_code error;
  fs::create_directories(PluginsDir(dir.Path()) / name, error);
  // Whether such a name can be made depends on the filesystem, and on Windows also on the length
  // of the path before it. That says nothing about the loader, so the test is skipped and does not
  // fail.
  if (error) GTEST_SKIP() << "this filesystem cannot hold a folder of 252 characters here";
  // One folder that cannot be loaded must not stop the others: the log names the long folder, and
  // Mendwell, which comes from the same plugins folder, is loaded as usual.
  const Outcome outcome = RunInRoot(
      dir.Path(), "expect log \"Plugin " + name + " not loaded\"\nexpect loaded Mendwell yes\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

#if defined(MENDWELL_MODULE_LEAVES_DELAYED_RUN)
TEST(ServerRoot, APluginThatMakesAMistakeTheRealHostCrashesOnFailsTheRun) {
  // Each case pairs a faulty module with the shortest script that brings its mistake out: an
  // unload from the console, nothing beyond start and exit, or a chat command that runs the
  // plugin's code. A module that gets through such a script unnoticed would fail this test.
  const struct {
    const char* module;
    const char* script;
    const char* report;
  } cases[] = {
      {MENDWELL_MODULE_LEAVES_DELAYED_RUN, "console - plugins.unload Broken\n",
       "a delayed run of unloaded module Broken is pending"},
      {MENDWELL_MODULE_THROWS_IN_ENTRY, "save\n",
       "a chat command \"/broken\" of unloaded module Broken is left registered"},
      {MENDWELL_MODULE_FREES_GAME_STRING, "player alice\nchat alice /broken\n",
       "the game allocator was asked to free a block that is not live"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    // A fresh root for each case, so that only one broken module is installed at a time and its
    // report cannot come from the module before it.
    const TempDir dir;
    LayOutRoot(dir.Path());
    const fs::path module = c.module;
    const fs::path folder = PluginFolder(dir.Path(), "Broken");
    fs::create_directories(folder);
    // The copy is renamed after its folder, whatever the build called the module, and keeps its
    // extension, which differs between platforms.
    fs::copy_file(module, folder / ("Broken" + module.extension().string()));
    const Outcome outcome = RunInRoot(dir.Path(), c.script);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(c.report), std::string::npos) << outcome.out << outcome.err;
  }
}
#endif

// A long run keeps what a script can still ask about, the latest step's lines and each player's
// latest reply, and no more.
TEST(LongRun, EachStepKeepsOnlyWhatAScriptCanAskAbout) {
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  server.AddContainer("box", {});
  server.AddPlayer("alice", true);
  AShooterPlayerController* alice = server.Player("alice");
  standin::world().Aim(alice, server.Container("box"));
  // Each round is one step that makes one reply and also reloads the configuration and passes a
  // second. If nothing were dropped, 200 replies would pile up; the checks below want two, from
  // the last two steps, and fewer than ten log lines.
  for (int round = 0; round < 200; ++round) {
    server.BeginStep();
    standin::host().Chat(alice, "/mendwell");
    standin::host().Console(nullptr, "Mendwell.Reload");
    standin::host().Advance(1);
  }
  EXPECT_EQ(alice->Replies.size(), 2u) << "the one before this step, and this step's";
  EXPECT_EQ(server.RepliesThisStep(alice).size(), 1u);
  EXPECT_LT(standin::host().LogLines().size(), 10u);
  server.Stop();
}

TEST(Terminal, ControlCharactersInNamesAreShownEscaped) {
  std::ostringstream shown;
  TerminalSafeBuffer safe(shown.rdbuf());
  std::ostream out(&safe);
  // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
  // and the "2" of "2J" would become part of it. The input mixes what has to be escaped (ESC, BEL,
  // DEL and the two-byte control character U+009B) with what has to pass unchanged: an accented
  // letter, a no-break space, a tab and the line end.
  out << "box \x1B]0;pwned\x07 \xC2\x9B"
         "2J \xC3\xA9\xC2\xA0\ttab\x7F\n"
      << std::flush;
  EXPECT_EQ(shown.str(), "box \\x1B]0;pwned\\x07 \\u009B2J \xC3\xA9\xC2\xA0\ttab\\x7F\n");
}

// Lines from a pipe, one at a time: before each is handed out, the server must have carried out
// the one before it.
class LineByLine : public std::streambuf {
 public:
  // Takes the lines without their line ends; underflow adds one to each.
  explicit LineByLine(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::vector<std::string> seen_before;  // for each line handed out: the containers there were

 protected:
  // The stream calls this when it has used up the current line and wants more, which makes it the
  // moment to look at the world. If the reader fetched a line ahead before carrying out the last
  // one, that line's container would be missing from the record.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The end is reported before anything is recorded, so seen_before has one entry for each line
    // handed out and none for the end of the input.
    if (next_ == lines_.size()) return traits_type::eof();
    std::string there;
    for (AActor* actor : standin::world().Actors()) there += actor->Id + " ";
    seen_before.push_back(there);
    // The text is kept in a member because setg stores bare pointers into it. It has to stay
    // unchanged until the reader has consumed it, and it is replaced no earlier than the next
    // underflow, when nothing of it is left.
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string current_;
};

TEST(Pipe, EachLineRunsAsSoonAsItHasArrived) {
  LineByLine pipe({"container a", "container b", "expect desc b \"\"", "bogus line"});
  std::istream in(&pipe);
  std::ostringstream err;
  EXPECT_EQ(RunStream(in, std::nullopt, err), 2);
  // One entry a line: nothing exists before the first, "a " before the second, and "a b " before
  // the third. The fourth still sees "a b ", since an expectation adds nothing. The bad line is
  // found only on its arrival, after the three before it have run, unlike in a script file.
  EXPECT_EQ(pipe.seen_before, (std::vector<std::string>{"", "a ", "a b ", "a b "}));
  EXPECT_NE(err.str().find("standard input: line 4: "), std::string::npos) << err.str();
}

// ---- The prompt: typed commands are named by their text, help fits a screen ----------------

TEST(Prompt, AStepTypedAtThePromptThatFailsQuotesTheCommand) {
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  Runner runner(server, /*echo=*/false);
  const std::optional<Line> line = ParseLine("  chat bob /mendwell ", 0, fs::current_path());
  ASSERT_TRUE(line.has_value());
  // The exception is caught by hand so that its whole text can be compared. Both outcomes carry on
  // to Stop below, which matters because the world is shared by the tests of this process.
  try {
    runner.Execute(*line);
    ADD_FAILURE() << "a chat by a player who is not there was carried out";
  } catch (const ScriptError& error) {
    EXPECT_STREQ(error.what(), "\"chat bob /mendwell\": there is no bob");
  }
  server.Stop();
}

TEST(Prompt, HelpFitsOneScreenAndEveryCommandHasItsDetails) {
  const std::string help = CommandHelp();
  size_t lines = 0;
  // Walks the text line by line and copes with a last line that has no line end: find then gives
  // npos, the substring runs to the end of the text, and the start is set to the size to finish
  // the loop.
  for (size_t start = 0; start < help.size();) {
    const size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    ++lines;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  EXPECT_LE(lines, 22u) << help;
  for (const char* name : {"container", "item", "tick", "repeat", "help", "expect"}) {
    const std::optional<std::string> details = CommandDetails(name);
    ASSERT_TRUE(details.has_value()) << name;
    // Searching backwards from position 0 can match at the very start only, so this asks whether
    // the details begin with the command's name, indented by two spaces.
    EXPECT_EQ(details->rfind(std::string("  ") + name, 0), 0u) << *details;
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  EXPECT_NE(CommandDetails("expect")->find("expect durability <container> <item> <n>"),
            std::string::npos);
  // As it is: a plugin whose load failed is unloaded again.
  EXPECT_NE(CommandDetails("expect")->find("a plugin whose load failed is not loaded"),
            std::string::npos)
      << *CommandDetails("expect");
  EXPECT_FALSE(CommandDetails("sparkle").has_value());
  const Outcome outcome = RunProgram({"help", "tick"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("tick [<seconds>]"), std::string::npos) << outcome.out;
}

// ---- The trace: what the plugin changed, as it happened ------------------------------------

TEST(Trace, ShowsBothNamesOfARenamedBoxAndTheDurabilityOfARepair) {
  const TempFile script(
      "container toolbox desc=\"Tool box\" box=\"Alice's tools\"\n"
      "item toolbox pick durability=20/100\n"
      "player alice\naim alice toolbox\nchat alice /mendwell\ntick 2\n"
      "chat alice /mendwell\n");
  ::testing::internal::CaptureStdout();
  const Outcome outcome = RunProgram({"--script", script.Path().string()});
  // The trace goes to the process's real standard output and not to the stream given to RunSim,
  // hence the capture. It has to be ended before the first assertion: leaving the test with the
  // capture still on would swallow the output of later tests.
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The first chat turns the box on, the two seconds complete the repair from 20 to 100, and the
  // second chat turns the box off, which has to restore both names exactly. The two names are
  // marked differently: the description gets " - Mendwell: ON", the box name has no dash.
  for (const char* line : {
           "toolbox: description \"Tool box\" -> \"Tool box - Mendwell: ON\"",
           "toolbox: box name \"Alice's tools\" -> \"Alice's tools Mendwell: ON\"",
           "repair finished: toolbox/pick 20 -> 100",
           "toolbox: description \"Tool box - Mendwell: ON\" -> \"Tool box\"",
           "toolbox: box name \"Alice's tools Mendwell: ON\" -> \"Alice's tools\"",
       }) {
    EXPECT_NE(trace.find(line), std::string::npos) << "missing " << line << " in\n" << trace;
  }
}

// ---- check-config --------------------------------------------------------------------------

const std::string kGood(mendwell::testing::kConfig);

// Changes the first occurrence only. When `from` is not in the text, find gives npos and replace
// throws std::out_of_range, so a case that no longer matches its sample fails loudly instead of
// testing the unchanged text. An empty `from` would match at the start and merely insert.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Turns each line feed into a carriage return and line feed, whatever the platform; a text that
// already had Windows line ends would get a second carriage return.
std::string WindowsLineEnds(const std::string& text) {
  std::string lines;
  for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

// The words by which a report says that the plugin itself would not take the file. The test below
// also relies on their absence, so a change of the wording in the report has to be made here too.
const std::string kRefused = "The plugin refuses this file";

struct ConfigCase {
  const char* name;
  std::string content;
  // 0 when there is no problem, even if the report holds warnings or notes; 1 when there is at
  // least one.
  int status;
  std::vector<std::string> phrases;
};
// GoogleTest would print the bytes of the case, padding and all, which valgrind sees as unset.
void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class CheckConfigTest : public ::testing::TestWithParam<ConfigCase> {};

// Checks each report in two ways: the listed phrases have to be in it, and its verdict on the
// plugin has to agree with the plugin's own rules, run here on the same text. The second check
// covers every case, also those that list no verdict.
TEST_P(CheckConfigTest, TellsTheProblemsInWords) {
  const ConfigCase& c = GetParam();
  const TempFile file(c.content);
  std::ostringstream out;
  EXPECT_EQ(CheckConfig(file.Path(), out), c.status) << out.str();
  for (const std::string& phrase : c.phrases) {
    EXPECT_NE(out.str().find(phrase), std::string::npos) << "missing \"" << phrase << "\" in\n"
                                                         << out.str();
  }

  // Says the plugin refuses a file exactly when the plugin's own read would.
  bool plugin_refuses = true;
  try {
    std::istringstream in(c.content);
    nlohmann::json doc;
    in >> doc;
    // Stays true when parsing throws, since the plugin cannot use such a file at all. The stream
    // operator stops after the first JSON value, so text after the object is no reason for the
    // plugin to refuse; the report still counts it as a problem. Status 1 and a refusal are
    // therefore different things.
    plugin_refuses = ValidateConfig(doc).has_value();
  } catch (const nlohmann::json::exception&) {
  }
  EXPECT_EQ(out.str().find(kRefused) != std::string::npos, plugin_refuses) << out.str();
}

// Built from kGood, so it has to stay below it: objects at namespace scope in one source file are
// initialised in the order of their definitions.
const std::string kBadSyntax = Replaced(kGood, "\"/mendwell\"}", "\"/mendwell\",}");

// The phrase "1 problem" with its line end checks that one mistake is reported once and does not
// bring follow-up errors with it. The UTF-16 text is given with its length, 8, because it holds
// zero bytes at which a plain literal would end. The 20000 open brackets end the input at column
// 20001, one past the last; the depth must not exhaust the stack. 5e-324 is the smallest positive
// double, so it passes as positive and earns just a warning.
INSTANTIATE_TEST_SUITE_P(
    Files, CheckConfigTest,
    ::testing::Values(
        ConfigCase{"Good", kGood, 0, {"no problems", "chat command \"/mendwell\""}},
        ConfigCase{"ByteOrderMark", "\xEF\xBB\xBF" + std::string(kGood), 0, {"no problems"}},
        ConfigCase{"DoubledBraces", Replaced(kGood, "is ON", "is {{ON}}"), 0, {"no problems"}},
        ConfigCase{"Disabled",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": false"),
                   0,
                   {"no problems", "\"Mendwell\" -> \"Enabled\" is false"}},
        ConfigCase{
            "SweepBudget",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 2.5"),
            0,
            {"no problems", "stops once it has taken 2.5 ms (after one box at least)"}},
        ConfigCase{
            "SweepBudgetTiny",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 5e-324"),
            0,
            {"no problems",
             "Warning: \"Mendwell\" -> \"SweepBudgetMs\" is 5e-324 ms, less than one box "
             "takes: every sweep stops after its first box"}},
        ConfigCase{"ChatCommandWithALineBreak",
                   Replaced(kGood, "\"/mendwell\"", "\"/mend\\nwell\""),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"ChatCommand\" holds a control character (U+000A), which "
                    "no player can type"}},
        ConfigCase{"SweepBudgetZero",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"SweepBudgetMs\": 0"),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"SweepBudgetMs\" must be a positive number of milliseconds, "
                    "not the number 0.",
                    kRefused}},
        ConfigCase{"SyntaxError",
                   Replaced(kGood, "\"ChatCommand\"", "\"ChatCommand\" \"/m\""),
                   1,
                   {"not valid JSON", "line 2, column", "Error reading config: [json.exception",
                    "keeps the configuration in use"}},
        ConfigCase{"TrailingCommaInAnObject",
                   kBadSyntax,
                   1,
                   {"1 problem\n", "remove the comma after the last entry", "line 2, column",
                    "Error reading config: [json.exception.parse_error.101]"}},
        ConfigCase{"TrailingCommaAfterAByteOrderMarkAndWindowsLineEnds",
                   "\xEF\xBB\xBF" + WindowsLineEnds(kBadSyntax),
                   1,
                   {"1 problem\n", "remove the comma after the last entry"}},
        ConfigCase{"TrailingCommaInAList",
                   Replaced(kGood, "\"Messages\"", "\"List\": [1, 2 ,\n ], \"Messages\""),
                   1,
                   {"1 problem\n", "remove the comma after the last entry"}},
        ConfigCase{"Comments",
                   Replaced(kGood, "\"Messages\": {", "// the texts\n  \"Messages\": /* all */ {"),
                   1,
                   {"1 problem\n", "holds comments (// or /* */), the first at line 3, column 3",
                    kRefused}},
        ConfigCase{"Windows1252",
                   Replaced(kGood, "Aim at a storage box", "Vis\xE9 une bo\xEEte"),
                   1,
                   {"1 problem\n", "Line 5 holds the byte 0xE9, which is not UTF-8",
                    "save it as UTF-8", kRefused}},
        ConfigCase{"Utf16WithByteOrderMark",
                   std::string("\xFF\xFE{\0\n\0}\0", 8),
                   1,
                   {"1 problem\n", "UTF-16", "\"Unicode\"", "save it as UTF-8", kRefused}},
        ConfigCase{"Empty", "", 1, {"not valid JSON", kRefused}},
        ConfigCase{"NestedTwentyThousandLevels",
                   std::string(20000, '['),
                   1,
                   {"not valid JSON", "column 20001", kRefused}},
        ConfigCase{"NestedTwentyThousandLevelsInAnUnreadKey",
                   Replaced(kGood, "\"Messages\"",
                            "\"Deep\": " + std::string(20000, '[') + std::string(20000, ']') +
                                ", \"Messages\""),
                   0,
                   {"no problems", "Nothing reads \"Deep\""}},
        ConfigCase{"TopLevelArray",
                   "[1, 2]",
                   1,
                   {"config.json must hold one object with \"Mendwell\" and \"Messages\", not an "
                    "array.",
                    "Error reading config: config.json must hold one object"}},
        ConfigCase{"OwnerOnly",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": true"),
                   0,
                   {"no problems", "\"Mendwell\" -> \"OwnerOnly\" is true: only a box's own team"}},
        ConfigCase{
            "OwnerOnlyWithoutItsMessage",
            Replaced(Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": true"),
                     ",\n    \"NotYourBox\": \"Not your box\"", ""),
            1,
            {"\"Messages\" -> \"NotYourBox\" is missing: players read \"No message\""}},
        ConfigCase{
            "OwnerOnlyAsText",
            Replaced(kGood, "\"Enabled\": true", "\"Enabled\": true, \"OwnerOnly\": \"yes\""),
            1,
            {"\"Mendwell\" -> \"OwnerOnly\" must be true or false, not the string \"yes\"",
             kRefused}},
        ConfigCase{"TextAfterTheObject",
                   std::string(kGood) + "\n{\"Mendwell\": {}}\n",
                   1,
                   {"more text after the end", "line 12, column 1"}},
        ConfigCase{"DuplicateKey",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": false, \"Enabled\": true"),
                   1,
                   {"\"Mendwell\" -> \"Enabled\" is given twice", "later value"}},
        ConfigCase{"NoMendwellSection",
                   Replaced(kGood,
                            "\"Mendwell\": {\"Enabled\": true, \"ChatCommand\": "
                            "\"/mendwell\"},",
                            ""),
                   1,
                   {"\"Mendwell\" is missing", kRefused}},
        ConfigCase{"MendwellNotAnObject",
                   Replaced(kGood, "{\"Enabled\": true, \"ChatCommand\": \"/mendwell\"}", "\"on\""),
                   1,
                   {"\"Mendwell\" must be an object, not the string \"on\"."}},
        ConfigCase{"EnabledAsText",
                   Replaced(kGood, "\"Enabled\": true", "\"Enabled\": \"true\""),
                   1,
                   {"1 problem\n",
                    "\"Mendwell\" -> \"Enabled\" must be true or false, not the string \"true\".",
                    "its log shows \"Error reading config: \"Mendwell\" -> \"Enabled\" must be "
                    "true or false, not the string \"true\"\")"}},
        ConfigCase{"EnabledInLowerCase",
                   Replaced(kGood, "\"Enabled\"", "\"enabled\""),
                   1,
                   {"\"Mendwell\" -> \"Enabled\" is missing", "there is \"enabled\"",
                    "Nothing reads \"enabled\" in \"Mendwell\"."}},
        ConfigCase{"NoChatCommand",
                   Replaced(kGood, ", \"ChatCommand\": \"/mendwell\"", ""),
                   1,
                   {"\"Mendwell\" -> \"ChatCommand\" is missing", kRefused}},
        ConfigCase{"ChatCommandOutsideAscii",
                   Replaced(kGood, "/mendwell", "/r\xC3\xA9parer"),
                   1,
                   {"outside ASCII", "\"/r??parer\""}},
        ConfigCase{"ChatCommandWithSpace",
                   Replaced(kGood, "/mendwell", "/mend well"),
                   1,
                   {"holds a space"}},
        ConfigCase{"NoMessages",
                   Replaced(kGood, "\"Messages\"", "\"Texts\""),
                   1,
                   {"\"Messages\" is missing", kRefused, "Nothing reads \"Texts\"."}},
        ConfigCase{"MessageMissing",
                   Replaced(kGood, "\"MendwellON\": \"Automatic repair is ON\",", ""),
                   1,
                   {"\"Messages\" -> \"MendwellON\" is missing", "\"No message\""}},
        ConfigCase{"MessageNull",
                   Replaced(kGood, "\"Automatic repair is OFF\"", "null"),
                   1,
                   {"1 problem\n", "\"Messages\" -> \"MendwellOFF\" must be a string, not null.",
                    kRefused}},
        ConfigCase{"StrayBrace",
                   Replaced(kGood, "Aim at a storage box", "Aim at a box {"),
                   1,
                   {"\"Messages\" -> \"AimToStructure\" has a stray brace", "exactly as written"}},
        ConfigCase{"StrayBraceAfterANul",
                   Replaced(kGood, "Aim at a storage box", "Aim at a box\\u0000 {"),
                   0,
                   {"no problems", "Warning: \"Messages\" -> \"AimToStructure\" holds a NUL",
                    "players see only the text before it, \"Aim at a box\""}},
        ConfigCase{"EmptyMessages",
                   Replaced(Replaced(kGood, "\"Automatic repair is OFF\"", "\"\""), "\"Mendwell\",",
                            "\"\","),
                   0,
                   {"no problems",
                    "Warning: \"Messages\" -> \"MendwellOFF\" is empty: the player gets a reply "
                    "with no text.",
                    "Warning: \"Messages\" -> \"Sender\" is empty: replies show no sender name."}}),
    CaseName<ConfigCase>);

TEST(CheckConfig, AMissingFileIsAProblem) {
  std::ostringstream out;
  // A missing file is reported like any other problem, with status 1 and the message the plugin
  // would give, and not as a wrong use of the program.
  EXPECT_EQ(CheckConfig("/nonexistent/mendwell/config.json", out), 1);
  EXPECT_NE(out.str().find("Can't open config.json"), std::string::npos) << out.str();
}

// What the plugin does with it, in the plugin's own words, and never a wait at the open.
TEST(CheckConfig, AFileThatIsNoRegularFileIsRefusedAsThePluginRefusesIt) {
  const TempDir dir;
  // A folder that bears the name of the file. Where the platform has FIFOs, one is added to the
  // list; opening it for reading would wait for a writer, so a check that opened first would hang
  // here. Both have to give the same message.
  fs::create_directories(dir.Path() / "config.json");
  std::vector<fs::path> files = {dir.Path() / "config.json"};
#if !defined(_WIN32)
  ASSERT_EQ(mkfifo((dir.Path() / "fifo.json").c_str(), 0600), 0);
  files.push_back(dir.Path() / "fifo.json");
#endif
  for (const fs::path& file : files) {
    std::ostringstream out;
    EXPECT_EQ(CheckConfig(file, out), 1);
    EXPECT_NE(out.str().find("\"Error reading config: Can't open config.json: it is not a regular "
                             "file\" and does not load"),
              std::string::npos)
        << out.str();
  }
}

TEST(CheckConfig, TheShippedExampleWorksOnceItsCommentsAreGone) {
  const TempFile sample(SampleConfig());
  std::ostringstream out;
  // The check counts comments as a problem, as the case "Comments" shows, so a status of 0 means
  // that SampleConfig hands out the example without them and that the rest of it is valid.
  EXPECT_EQ(CheckConfig(sample.Path(), out), 0) << out.str();
  EXPECT_NE(out.str().find("chat command \"/mendwell\""), std::string::npos) << out.str();
}

// ---- The world's save ----------------------------------------------------------------------

// A server root of its own, with no plugins: runs on it only load, change and save the world.
class ServerRoot {
 public:
  // Makes the save's folder at once, so that a test can put a world.json there before the first
  // run. The program then takes the folder for an existing root and leaves it without plugins.
  ServerRoot() { fs::create_directories(Saved()); }
  // A test may leave the save's folder read-only; the folder goes all the same.
  ~ServerRoot() {
    std::error_code ignored;
    // Runs before the member dir_ is destroyed, and it is dir_ that deletes the tree. Without
    // write permission on the folder its files could not be removed, and the tree would stay
    // behind.
    fs::permissions(Saved(), fs::perms::owner_all, ignored);
  }
  // A copy would hold the same path, and the first of the two to go would delete the folder under
  // the other.
  ServerRoot(const ServerRoot&) = delete;
  ServerRoot& operator=(const ServerRoot&) = delete;

  const fs::path& Path() const { return dir_.Path(); }
  fs::path Saved() const { return Path() / "ShooterGame" / "Saved"; }
  fs::path World() const { return Saved() / "world.json"; }

  Outcome Run(const std::string& script) const { return RunInRoot(Path(), script); }

 private:
  TempDir dir_;
};

// What lies in the save's folder besides the save: a run leaves nothing of its own there.
std::vector<std::string> BesideTheSave(const ServerRoot& root) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root.Saved())) {
    if (entry.path().filename() != "world.json") names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no particular order, so they are sorted to let tests
  // compare them with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// A save as the simulator writes it, small enough to edit into every kind of bad one.
const std::string kGoodSave = R"({
  "players": [{"id": "alice", "character": true}],
  "creatures": [{"id": "rex"}],
  "containers": [
    {"id": "box", "desc": "Tool box", "box": "Tools", "remote": true, "repairing": true,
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
  // The pick has two seconds of repair left in the save. After the first tick one is left and the
  // durability is still 10; the second completes the repair to 100. A repair under way therefore
  // carries on from the save and does not start afresh.
  Outcome outcome = root.Run(
      "expect durability box pick 10\nexpect durability box axe 50.5\ntick\n"
      "expect durability box pick 10\ntick\nexpect durability box pick 100\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string first = ReadAll(root.World());
  EXPECT_NE(first.find("\"resources\": 7"), std::string::npos) << first;
  EXPECT_NE(first.find("\"cost\": 2"), std::string::npos) << first;
  outcome = root.Run("expect durability box axe 50.5\n");
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The second run changes nothing, so loading and saving have to give the same bytes. The
  // comparison is with the first run's save and not with kGoodSave, as the repair and the
  // simulator's own layout make those two differ.
  EXPECT_EQ(ReadAll(root.World()), first);
  EXPECT_TRUE(BesideTheSave(root).empty());
}

struct LoadCase {
  const char* name;
  // Left empty when `to` is a whole save by itself.
  std::string from;  // a text of the good save, and what replaces it
  std::string to;
  std::string phrase;
};
// GoogleTest would print the bytes of the case, unset string buffers and all.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class BadSaveTest : public ::testing::TestWithParam<LoadCase> {};

// A save with one mistake has to stop the start with status 2, and the message has to name the
// file, the reason and the fact that the file was left alone. That the script's "> show" is not
// echoed tells that no step ran on a half-loaded world.
TEST_P(BadSaveTest, IsRefusedWithTheReasonAndNeverSavedOver) {
  const LoadCase& c = GetParam();
  const std::string save = c.from.empty() ? c.to : Replaced(kGoodSave, c.from, c.to);
  const ServerRoot root;
  WriteAll(root.World(), save);
  const Outcome outcome = root.Run("show\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot load the world from " + root.World().string() + ": "),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(root.World().string() + " is as it was"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out.find("> show"), std::string::npos) << "the script ran";
  // Comparing inside EXPECT_TRUE keeps a failure short: EXPECT_EQ would print both texts, and the
  // largest of these saves holds 200000 brackets.
  EXPECT_TRUE(ReadAll(root.World()) == save) << "the save was written over";
}

// A save has five levels: the object, the list of containers, a container, its items and an item.
// With plain brackets the sixth is one too many, at column 6. After {"players": the brackets start
// at column 13 and on level 2, so level 6 is reached at column 17. A list as an item's cost is
// level 6 too. The lists of 20000 and 100000 have to be refused by that rule before their depth
// can exhaust the stack.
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
  // Started without BeginStep, since this test asks for nothing that a single step produced.
  server.Start();
  server.AddContainer("box", {});
  server.AddItem("box", "relic", {});
  server.Save();
  // A durability no script can give: the save holds it, and the load refuses it.
  server.Item("box", "relic")->Durability = 150;
  // The restart first saves the world, 150 included, and then fails to load what it has just
  // written. From here on the server remembers the save as unreadable, holds no actors and refuses
  // to save.
  EXPECT_THROW(server.Restart(), std::runtime_error);
  const std::string broken = ReadAll(root.World());
  EXPECT_NE(broken.find("\"durability\": 150,"), std::string::npos) << broken;
  ASSERT_TRUE(server.UnreadableSave().has_value());
  EXPECT_EQ(*server.UnreadableSave(), root.World());
  // An empty world is exactly what must not reach the file. Saving now would replace everything
  // the operator could still mend with nothing.
  EXPECT_TRUE(standin::world().Actors().empty());
  try {
    server.Save();
    ADD_FAILURE() << "the save went ahead";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("the world is not saved"), std::string::npos)
        << error.what();
  }
  // Trying again does not clear the condition while the file is still bad. The Stop after it has
  // to leave the save out without throwing, and the last check compares the bytes.
  EXPECT_THROW(server.Restart(), std::runtime_error);
  server.Stop();
  EXPECT_EQ(ReadAll(root.World()), broken);
}

// After a save that could not be made, the save before it is whole and nothing is left beside it.
[[maybe_unused]] void ExpectTheOldSaveKept(const ServerRoot& root, const Outcome& outcome,
                                           const std::string& old, const std::string& reason) {
  // Shared by the tests of each way a write can fail. The reason is the operating system's own
  // text for the error, which has to reach the operator along with the file's path.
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
  // Gathers what needs escaping in JSON (quotes, a backslash, a tab, a line feed and the control
  // character 0x01) along with characters of two and three bytes and a slash, which may stay as it
  // is.
  const std::string desc = "a \"quoted\" \\ back\tslash\nnew\x01line \xC3\xA9 \xE2\x9C\x93 /";
  standin::ContainerSetup setup;
  setup.desc = desc;
  // An empty box name has to come back empty, and not as missing or as some default.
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
  // The words that a script uses for itself, and the empty id. AddItem and AddPlayer have to
  // refuse them in the same way as the load does, or a script could make a world whose save cannot
  // be read again.
  for (const char* id : {"nothing", "-", ""}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(server.AddItem("box", id, {}), ScriptError);
    EXPECT_THROW(server.AddPlayer(id, true), ScriptError);
  }
  // Near misses of the refused ids, which are allowed: "nothing2" and "--" merely begin like
  // reserved words, and "x=y" looks like an option.
  const std::string odd_ids[] = {"x=y", "\xE2\x9C\x93", "nothing2", "--"};
  for (const std::string& id : odd_ids) server.AddItem("box", id, {});
  server.Restart();
  for (const std::string& id : odd_ids) EXPECT_NO_THROW(server.Item("box", id)) << id;
  server.Stop();

  static constexpr char kLine[] = "container crate desc=\"a\0b\"\n";
  // The length is given because a string made from the bare pointer would end at the embedded NUL.
  // One is taken off for the terminator that the compiler adds, so that the line holds just the
  // one NUL, at column 24.
  const Outcome nul = root.Run(std::string(kLine, sizeof kLine - 1));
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
  // JSON has no way to write infinity. The save has to notice this and fail before the old file is
  // touched; writing null instead would make a save that the load refuses, as the case
  // "DurabilitySavedAsNull" shows.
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
  // Stop saves the world as well, so the number has to be a finite one again by then.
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
  // A relative link to the save itself: opening it for writing with truncation would empty
  // world.json before the new content is complete. The folder below takes up another name that a
  // temporary file might have.
  fs::create_symlink("world.json", root.Saved() / "world.json.new");
  fs::create_directory(root.Saved() / "world.json.new-1-1");
  ASSERT_EQ(root.Run("container crate\n").status, 0);
  EXPECT_NE(ReadAll(root.World()).find("\"crate\""), std::string::npos);
  EXPECT_NE(ReadAll(root.World()).find("\"rex\""), std::string::npos) << "the world was lost";
  // Both are still there and nothing has joined them, so the run neither removed what it had not
  // made nor left a temporary file behind.
  EXPECT_EQ(BesideTheSave(root),
            (std::vector<std::string>{"world.json.new", "world.json.new-1-1"}));
  EXPECT_TRUE(fs::is_symlink(root.Saved() / "world.json.new")) << "not ours to remove";
}

TEST(WorldSave, ALinkedSaveIsSavedWhereItLeadsAndALinkToNothingStopsTheStart) {
  const ServerRoot root;
  fs::create_directories(root.Saved());
  const fs::path elsewhere = root.Path() / "backups";
  fs::create_directories(elsewhere);
  WriteAll(elsewhere / "world-1.json", kGoodSave);
  fs::create_symlink(elsewhere / "world-1.json", root.World());
  ASSERT_EQ(root.Run("container crate\n").status, 0);
  // Putting a new file in place by renaming it over the link would replace the link and leave the
  // real save out of date. The save has to go to the file that the link leads to.
  EXPECT_TRUE(fs::is_symlink(root.World())) << "the link was replaced by a file";
  EXPECT_NE(ReadAll(elsewhere / "world-1.json").find("\"crate\""), std::string::npos);

  // The link now leads nowhere, which is not the same as having no save yet. Starting with an
  // empty world would hide that the real one is out of reach, and would later write the empty
  // world through the link.
  fs::remove(elsewhere / "world-1.json");
  const Outcome dangling = root.Run("container box2\n");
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
  // Each line holds 100 letters for the description alone, so 400 of them come to more than 40000
  // bytes. The save is then well past both limits used below, the 4096 bytes of the file size
  // limit and the 16 KiB of the small disk.
  for (int i = 0; i < 400; ++i) {
    script += "container c" + std::to_string(i) + " desc=\"" + std::string(100, 'x') + "\"\n";
  }
  return script;
}

TEST(WorldSave, AWriteThatFailsKeepsTheOldSave) {
  const ServerRoot root;
  // The layout and the script are written before the limit is set, as the limit holds for the
  // whole process and would make these writes fail too.
  LayOutRoot(root.Path());
  WriteAll(root.World(), kGoodSave);
  const TempFile script(ABigWorld());
  // Past 4 KiB every write to a file fails, as on a full disk; the signal that would end the
  // process instead is ignored.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Lowers just the soft limit. The hard one stays as it was, so that an ordinary user may raise
  // the soft limit again afterwards.
  small.rlim_cur = 4096;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Outcome outcome =
      RunProgram({"--root", root.Path().string(), "--script", script.Path().string()});
  // The limit and the signal handler are put back before anything is checked, so that a failed
  // check cannot leave later tests of this process with files of 4 KiB at most.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ExpectTheOldSaveKept(root, outcome, kGoodSave, "File too large");
  EXPECT_TRUE(BesideTheSave(root).empty());
}

TEST(WorldSave, AReadOnlyFolderKeepsTheOldSave) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders; see SmallDisk below";
  const ServerRoot root;
  WriteAll(root.World(), kGoodSave);
  // Without the write permission the save can still be found and read, so the world loads; what
  // fails is making a new file beside it. The ServerRoot object gives the permission back when it
  // goes.
  fs::permissions(root.Saved(), fs::perms::owner_read | fs::perms::owner_exec);
  ExpectTheOldSaveKept(root, root.Run("container crate\n"), kGoodSave, "Permission denied");
}

// A small tmpfs over ShooterGame/Saved, as a disk that fills up or turns read-only.
class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Hides the folder made by root_ under an empty disk of 16 KiB. Mounting needs privileges that
    // a test run often lacks, so a failure skips the test.
    if (mount("tmpfs", root_.Saved().c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp has skipped, hence the flag. The disk has to go
    // before root_ is destroyed, since a folder with something mounted on it cannot be removed;
    // detaching works even while the disk is still in use.
    if (mounted_) umount2(root_.Saved().c_str(), MNT_DETACH);
  }

  ServerRoot root_;
  bool mounted_ = false;
};

// A small world fits and is saved, then a large one does not. The failed attempt has to remove its
// partial file, or the disk would stay full. The last run shows that the old save is not merely
// unchanged but loads again.
TEST_F(SmallDisk, ASaveThatDoesNotFitKeepsTheOldOne) {
  ASSERT_EQ(root_.Run("container box desc=\"Tool box\"\n").status, 0);
  const std::string old = ReadAll(root_.World());
  ASSERT_NE(old.find("Tool box"), std::string::npos);
  ExpectTheOldSaveKept(root_, root_.Run(ABigWorld()), old, "No space left on device");
  EXPECT_TRUE(BesideTheSave(root_).empty());
  const Outcome next = root_.Run("expect desc box \"Tool box\"\n");
  EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(SmallDisk, AReadOnlyDiskKeepsTheOldSave) {
  ASSERT_EQ(root_.Run("container box desc=\"Tool box\"\n").status, 0);
  const std::string old = ReadAll(root_.World());
  // Remounts the same disk read-only with the save still on it; source and type are ignored when
  // remounting. Unlike the permission test, this one also holds for root, who is stopped by a
  // read-only filesystem.
  ASSERT_EQ(mount(nullptr, root_.Saved().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  ExpectTheOldSaveKept(root_, root_.Run("container crate\n"), old, "Read-only file system");
}
#endif

TEST(WorldShow, UnlimitedResourcesArePlenty) {
  standin::World& world = standin::world();
  // The world belongs to the whole process, so it is emptied before, in case an earlier test left
  // something in it, and again at the end. The first container is made with the default setup,
  // which has no count of resources and reads "plenty"; the second has exactly 7.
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
