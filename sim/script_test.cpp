// The simulator's scripts and prompt: errors that name their line, long and piped runs, the
// terminal, help and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim/sim_test_support.h"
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

// ---- Script errors: exit status 2, naming the line, before anything runs -----------------

struct ScriptCase {
  // Also serves as the test's name suffix, so it must be unique in the list and made of characters
  // GoogleTest allows in names.
  const char* name;
  const char* line;  // follows a comment and a good line, so it is line 3
  // A part of the expected error message, not all of it.
  const char* phrase;
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class ScriptErrorTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptErrorTest, ExitsWithTwoNamingTheLine) {
  const ScriptCase& c = GetParam();
  const TempFile script(std::string("# a script with a bad line\nplayer alice\n") + c.line +
                        "\nexpect loaded Mendwell yes\n");
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 3: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find(c.phrase), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out.find("Server root"), std::string::npos) << "the server started";
}

// Many cases sit just past a limit. 9223372036854775808 is one more than int64_t holds, 1e39 is
// beyond the largest float, and 4294967296 is 2 to the 32nd, which would turn into 0 if it were
// cut to 32 bits. Columns count bytes from 1: in "player bob" plus 0xFF, the bad byte is the 11th.
// Repeated ticks are added up before multiplying: 600 + 401 is 1001 seconds a round, and 1000
// rounds make 1001000, over the limit although each tick alone is within it.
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
        ScriptCase{"NameWithoutACharacter", "player bob character=no name=\"Bob\"",
                   "a player without a character has no name"},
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

// Both lines parse; the second fails only when it runs, because nobody named bob was added.
// Runner::Execute puts the line number in front of the step's own error, and the exit status is
// the same as for a parse error.
TEST(ScriptRun, AStepThatCannotBeCarriedOutExitsWithTwoNamingTheLine) {
  const TempFile script("player alice\nchat bob /mendwell\n");
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 2: there is no bob"), std::string::npos) << outcome.err;
}

TEST(ScriptRun, WearAboveTheMaximumExitsWithTwoNamingTheLine) {
  const TempFile script("container box1\nitem box1 pick durability=10/80\nwear box1 pick 81\n");
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 3: wear: 81 is above the maximum durability of box1/pick (80)"),
            std::string::npos)
      << outcome.err;
}

TEST(ScriptRun, AnUnreadableScriptExitsWithTwo) {
  const ProgramRun outcome = RunProgram({"--script", "/nonexistent/mendwell/script.mws"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot read the script"), std::string::npos) << outcome.err;
}

// A long run keeps what a script can still ask about, the latest step's lines and each player's
// latest reply, and no more.
TEST(LongRun, EachStepKeepsOnlyWhatAScriptCanAskAbout) {
  const TemporaryRoot root;
  Server server(root.Path());
  // Runner calls BeginStep before each step it carries out; this test drives the server directly,
  // so it has to do the same by hand.
  server.BeginStep();
  server.Start();
  server.AddContainer("box", {});
  server.AddPlayer("alice", true);
  AShooterPlayerController* alice = server.Player("alice");
  standin::world().Aim(alice, server.Container("box"));
  // Each round is one step with one chat, so without trimming alice would end up with 200 replies.
  for (int round = 0; round < 200; ++round) {
    server.BeginStep();
    standin::host().Chat(alice, "/mendwell");
    standin::host().Console(nullptr, "Mendwell.Reload");
    standin::host().Advance(1);
  }
  // BeginStep leaves the latest earlier reply in place, because expect reply may still ask for it
  // after a step that sends none. The chat of the last round then adds the second.
  EXPECT_EQ(alice->Replies.size(), 2u) << "the one before this step, and this step's";
  EXPECT_EQ(server.RepliesThisStep(alice).size(), 1u);
  // A loose limit: what matters is that the log does not grow with the 200 rounds, not how many
  // lines one round writes.
  EXPECT_LT(standin::host().LogLines().size(), 10u);
  server.Stop();
}

TEST(Terminal, ControlCharactersInNamesAreShownEscaped) {
  std::ostringstream shown;
  TerminalSafeBuffer safe(shown.rdbuf());
  std::ostream out(&safe);
  // The input mixes bytes to escape with bytes to leave alone. The literal is split after \x9B
  // because a hex escape takes in all the hex digits that follow, and the 2 of "2J" would become
  // part of it.
  out << "box \x1B]0;pwned\x07 \xC2\x9B"
         "2J \xC3\xA9\xC2\xA0\ttab\x7F\n"
      << std::flush;
  // Escape, bell and delete come out as \x codes, while tab and newline pass through. C2 9B is the
  // UTF-8 form of the control character U+009B and is escaped as one character. C2 A0 starts with
  // the same byte but is U+00A0, a printable space, so the buffer has to see the second byte
  // before it can decide.
  EXPECT_EQ(shown.str(), "box \\x1B]0;pwned\\x07 \\u009B2J \xC3\xA9\xC2\xA0\ttab\\x7F\n");
}

// Lines from a pipe, one at a time: before each is handed out, the server must have carried out
// the one before it.
class LineByLine : public std::streambuf {
 public:
  // Lines are given without their newline; underflow adds it.
  explicit LineByLine(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::vector<std::string> seen_before;  // for each line handed out: the containers there were

 protected:
  // The stream calls this when its buffer is used up, which is when the reader asks for more input
  // after finishing a line. That makes it the right moment to record what the earlier lines have
  // done.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Returns before anything is recorded, so seen_before gets one entry for each line and none
    // for the end of input.
    if (next_ == lines_.size()) return traits_type::eof();
    std::string there;
    // Each Id is followed by a space, so two containers read as "a b " with a space at the end.
    for (AActor* actor : standin::world().Actors()) there += actor->Id + " ";
    seen_before.push_back(there);
    // The text has to live in a member, because setg keeps pointers into it after this call
    // returns. Replacing it here is fine, as the previous line has been read to its end.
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
  // Entry by entry: nothing exists before the first line, a before the second, a and b before the
  // third, and the same before the fourth since an expectation adds no container. Had the input
  // been read whole before running, all four entries would be empty.
  EXPECT_EQ(pipe.seen_before, (std::vector<std::string>{"", "a ", "a b ", "a b "}));
  EXPECT_NE(err.str().find("standard input: line 4: "), std::string::npos) << err.str();
}

// ---- The prompt: typed commands are named by their text, help fits a screen ----------------

TEST(Prompt, AStepTypedAtThePromptThatFailsQuotesTheCommand) {
  // Declared before the server, so it is destroyed after it and the folder outlasts its user.
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  Runner runner(server, /*echo=*/false);
  // Number 0 marks a typed line, which makes the runner name it by its text. The spaces around the
  // command must not show up in the quoted error below.
  const std::optional<Line> line = ParseLine("  chat bob /mendwell ", 0, fs::current_path());
  // An assertion and not an expectation, since the line is dereferenced next.
  ASSERT_TRUE(line.has_value());
  try {
    runner.Execute(*line);
    // Without this, the test would pass when Execute throws nothing at all.
    ADD_FAILURE() << "a chat by a player who is not there was carried out";
  } catch (const ScriptError& error) {
    EXPECT_STREQ(error.what(), "\"chat bob /mendwell\": there is no bob");
  }
  server.Stop();
}

TEST(Prompt, HelpFitsOneScreenAndEveryCommandHasItsDetails) {
  const std::string help = CommandHelp();
  size_t lines = 0;
  // Walks the text line by line. If the last line has no newline, find returns npos, substr then
  // takes everything that is left, and start moves to the end of the text so the loop stops.
  for (size_t start = 0; start < help.size();) {
    const size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    // size() counts bytes, so a character outside ASCII would use up more than one of the 80.
    EXPECT_LE(line.size(), 80u) << line;
    ++lines;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  EXPECT_LE(lines, 22u) << help;
  for (const char* name : {"container", "item", "tick", "repeat", "help", "expect"}) {
    const std::optional<std::string> details = CommandDetails(name);
    ASSERT_TRUE(details.has_value()) << name;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the details open with the indented command name.
    EXPECT_EQ(details->rfind(std::string("  ") + name, 0), 0u) << *details;
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  // The loop above has already asserted that expect has details, so the dereference is sound. The
  // phrase is the usage text of a row in kExpectForms and has to change along with it.
  EXPECT_NE(CommandDetails("expect")->find("expect durability <container> <item> <n>"),
            std::string::npos);
  // As it is: a plugin whose load failed is unloaded again.
  EXPECT_NE(CommandDetails("expect")->find("a plugin whose load failed is not loaded"),
            std::string::npos)
      << *CommandDetails("expect");
  EXPECT_FALSE(CommandDetails("sparkle").has_value());
  const ProgramRun outcome = RunProgram({"help", "tick"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("tick [<seconds>]"), std::string::npos) << outcome.out;
}

// ---- The trace: what the plugin changed, as it happened ------------------------------------

TEST(Trace, ShowsBothNamesOfARenamedBoxAndTheDurabilityOfARepair) {
  // The first chat switches the box on, the two seconds of game time let the repair finish, and
  // the second chat switches the box off again, so the trace must show each name changing and
  // changing back.
  const TempFile script(
      "container toolbox desc=\"Tool box\" box=\"Alice's tools\"\n"
      "item toolbox pick durability=20/100\n"
      "player alice\naim alice toolbox\nchat alice /mendwell\ntick 2\n"
      "chat alice /mendwell\n");
  ::testing::internal::CaptureStdout();
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  // Ends the capture before any assertion, because a failing ASSERT returns from the test at once
  // and would leave standard output captured.
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  // The two names are marked differently: the description gains " - Mendwell: ON", the box name "
  // Mendwell: ON" without the dash. Each line is searched for on its own, so their order in the
  // trace is not checked.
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

}  // namespace
}  // namespace mendwell::sim
