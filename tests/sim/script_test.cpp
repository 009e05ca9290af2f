// The simulator's scripts and prompt: errors that name their line, long and piped runs, the
// terminal, help and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/line_input.h"
#include "sim/os.h"
#include "sim/root.h"
#include "sim/script.h"
#include "sim/server.h"
#include "sim_test_support.h"
#include "sim/stop.h"
#include "sim/terminal.h"
#include "sim/world_file.h"
#include "standin/control.h"
#include "standin/plugins.h"

#ifdef __linux__
#include <fcntl.h>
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
  const char* name;
  const char* line;  // follows a comment and a good line, so it is line 3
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
        ScriptCase{"IdOfACharacter", "container alice.character",
                   "the id \"alice.character\" ends in \".character\", as the id of a player's "
                   "character does"},
        ScriptCase{"IdOfAnInventory", "player box1.inventory",
                   "ends in \".inventory\", as the id of a container's inventory does"},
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

TEST(ScriptRun, AStepThatCannotBeCarriedOutExitsWithTwoNamingTheLine) {
  const TempFile script("player alice\nchat bob /mendwell\n");
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("line 2: there is no bob"), std::string::npos) << outcome.err;
}

// One id, one item of a box: an id twice is refused whether the first came from the script, the
// save or a restart; another box, or a new box of the same id, holds its own.
TEST(ScriptRun, AnItemIdTwiceInOneBoxIsRefusedWhereverTheFirstCameFrom) {
  const struct {
    const char* script;
    int status;
    const char* said;
  } cases[] = {
      {"container box\nitem box a\nitem box b\nitem box a\n", 2,
       "line 4: box holds an item a already"},
      {"container box\nitem box a\nrestart\nitem box a\n", 2,
       "line 4: box holds an item a already"},
      {"container box\nitem box a\nqueue box a\nitem box a\n", 2,
       "line 4: box holds an item a already"},
      {"container box\nitem box a\ncontainer other\nitem other a\ndestroy box\n"
       "container box\nitem box a\nexpect durability box a 100\nexpect durability other a 100\n",
       0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const TempFile script(c.script);
    const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
  }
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

// A script's run with what it printed on the way (expectations that failed, the trace).
struct TracedRun {
  ProgramRun run;
  std::string trace;
};

TracedRun RunTraced(const std::vector<std::string>& args) {
  ::testing::internal::CaptureStdout();
  ProgramRun run = RunProgram(args);
  return {std::move(run), ::testing::internal::GetCapturedStdout()};
}

// Each RCON command starts with no answer: an earlier command's is no answer to the latest.
struct RconCase {
  const char* name;
  const char* between;  // what comes after an answered command, before the one nobody takes
};

class RconAnswerTest : public ::testing::TestWithParam<RconCase> {};

TEST_P(RconAnswerTest, ACommandNoPluginTakesHasNoAnswer) {
  const TempFile script(std::string("rcon Mendwell.Reload\nexpect rcon \"Reloaded config\"\n") +
                        GetParam().between + "expect rcon \"Reloaded config\"\n");
  const TracedRun outcome = RunTraced({"--script", script.Path().string()});
  EXPECT_EQ(outcome.run.status, 1) << outcome.trace << outcome.run.err;
  EXPECT_NE(outcome.trace.find("no answer to the latest RCON command"), std::string::npos)
      << outcome.trace;
  EXPECT_NE(outcome.trace.find("1 expectations met, 1 failed"), std::string::npos) << outcome.trace;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RconAnswerTest,
    ::testing::Values(RconCase{"NoCommandTakesIt", "rcon Nobody.Knows\n"},
                      RconCase{"PluginUnloaded",
                               "console - plugins.unload Mendwell\nrcon Mendwell.Reload\n"}),
    CaseName<RconCase>);

// One run has one root and one script: a second of either is refused before anything runs.
TEST(CommandLine, AnOptionGivenTwiceIsRefused) {
  const TempFile failing("expect loaded Mendwell no\n");
  const TempFile passing("expect loaded Mendwell yes\n");
  const TempDir first;
  const TempDir second;
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--script", failing.Path().string(), "--script", passing.Path().string()},
       "--script is given twice"},
      {{"--root", first.Path().string(), "--root", second.Path().string(), "--script",
        passing.Path().string()},
       "--root is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const TracedRun outcome = RunTraced(c.args);
    EXPECT_EQ(outcome.run.status, 2);
    EXPECT_NE(outcome.run.err.find(c.said), std::string::npos) << outcome.run.err;
    EXPECT_EQ(outcome.trace.find("Server root"), std::string::npos) << "a server started";
  }
  EXPECT_FALSE(fs::exists(first.Path()) || fs::exists(second.Path())) << "a root was laid out";
}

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
  for (int round = 0; round < 200; ++round) {
    server.BeginStep();
    standin::host().Registry().Chat(alice, "/mendwell");
    standin::host().Registry().Console(nullptr, "Mendwell.Reload");
    standin::host().Timer().Advance(1);
  }
  EXPECT_EQ(alice->Replies.size(), 2u) << "the one before this step, and this step's";
  EXPECT_EQ(server.RepliesThisStep(alice).size(), 1u);
  EXPECT_LT(standin::host().Log().Lines().size(), 10u);
  server.Stop();
}

// A step of many rounds keeps no more than that many steps would: each log line once, and each
// player's latest reply; the expectations after it still see what its rounds did.
TEST(LongRun, ARepeatedStepKeepsEachLineOnceAndTheLatestReply) {
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  Runner runner(server, /*echo=*/false);
  const fs::path base = fs::current_path();
  for (const char* text :
       {"container box", "player alice", "aim alice box",
        "repeat 300 \"chat alice /mendwell\" \"console - Mendwell.Reload\" "
        "\"console - plugins.unload Mendwell\" \"console - plugins.load "
        "Mendwell\" \"tick\"",
        "expect log \"Success structures loaded\"", "expect log \"Unloaded plugin Mendwell\""}) {
    ASSERT_TRUE(runner.Execute(*ParseLine(text, 1, base))) << text;
  }
  EXPECT_EQ(runner.Failed(), 0);
  EXPECT_EQ(runner.Met(), 2);
  AShooterPlayerController* alice = server.Player("alice");
  EXPECT_LE(alice->Replies.size(), 2u) << "the one before the step, and the step's latest";
  EXPECT_EQ(server.RepliesThisStep(alice).size(), 1u);
  EXPECT_LT(standin::host().Log().Lines().size() + server.LogThisStep().size(), 40u);
  server.Stop();
}

TEST(Terminal, ControlCharactersInNamesAreShownEscaped) {
  std::ostringstream shown;
  TerminalSafeBuffer safe(shown.rdbuf());
  std::ostream out(&safe);
  out << "box \x1B]0;pwned\x07 \xC2\x9B"
         "2J \xC3\xA9\xC2\xA0\ttab\x7F\n"
      << std::flush;
  EXPECT_EQ(shown.str(), "box \\x1B]0;pwned\\x07 \\u009B2J \xC3\xA9\xC2\xA0\ttab\\x7F\n");
}

// Lines from a pipe, one at a time: before each is handed out, the server must have carried out
// the one before it.
class LineByLine : public std::streambuf {
 public:
  explicit LineByLine(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::vector<std::string> seen_before;  // for each line handed out: the containers there were

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ == lines_.size()) return traits_type::eof();
    std::string there;
    for (AActor* actor : standin::world().Actors()) there += actor->Id + " ";
    seen_before.push_back(there);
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
  EXPECT_EQ(pipe.seen_before, (std::vector<std::string>{"", "a ", "a b ", "a b "}));
  EXPECT_NE(err.str().find("standard input: line 4: "), std::string::npos) << err.str();
}

// ---- Input: a line at a time, each within its bound; input that fails to read ends the run ---

// Where the run's input comes from: a pipe (RunStream) or a script file.
enum class Source { kPipe, kScript };

ProgramRun RunFrom(Source source, const std::string& text, const fs::path& root) {
  if (source == Source::kScript) return RunInRoot(root, text);
  std::istringstream in(text);
  std::ostringstream err;
  const int status = RunStream(in, root, err);
  return {status, "", err.str()};
}

TEST(Input, ALineBeyondTheBoundEndsTheRunWithTwoAndRunsNothingAfterIt) {
  for (const Source source : {Source::kPipe, Source::kScript}) {
    SCOPED_TRACE(source == Source::kPipe ? "pipe" : "script");
    const TempDir root;
    const ProgramRun outcome =
        RunFrom(source, "container a\n" + std::string(kLongestLine + 1, 'x') + "\ncontainer b\n",
                root.Path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("line 2 is longer than 1048576 bytes, the most a line may hold"),
              std::string::npos)
        << outcome.err;
    const fs::path save = WorldFile(root.Path());
    EXPECT_EQ(fs::exists(save) ? ReadAll(save).find("\"b\"") : std::string::npos, std::string::npos)
        << "the line after it ran";
  }
  const TempDir root;
  const ProgramRun longest =
      RunFrom(Source::kPipe, "echo \"" + std::string(kLongestLine - 7, 'x') + "\"\n", root.Path());
  EXPECT_EQ(longest.status, 0) << "a line of exactly the bound is refused: " << longest.err;
}

#ifdef __linux__
// Standard input replaced by a file for as long as it lives.
class StdinFrom {
 public:
  explicit StdinFrom(const char* path) : saved_(::dup(0)) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    ::dup2(fd, 0);
    ::close(fd);
    std::clearerr(stdin);
    std::cin.clear();
  }
  ~StdinFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
    std::clearerr(stdin);
    std::cin.clear();
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

TEST(Input, StandardInputThatCannotBeReadEndsTheRunWithTwoAndTheReason) {
  const struct {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/", "standard input: the input cannot be read: Is a directory"},
      // An endless line: the run ends at the bound instead of filling the memory.
      {"/dev/zero", "standard input: line 1 is longer than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const TempDir root;
    const StdinFrom in(c.path);
    const ProgramRun outcome = RunProgram({"--root", root.Path().string()});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  }
}
#endif

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define MENDWELL_SIM_LIMITS_MEMORY 1
#elif defined(__linux__) && defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define MENDWELL_SIM_LIMITS_MEMORY 1
#endif
#endif

#if defined(MENDWELL_SIM_LIMITS_MEMORY)
// The address space this process has mapped, in bytes.
size_t MappedBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs the program with no more address space than `bytes`, and exits with its status.
[[noreturn]] void RunWithin(size_t bytes, const std::vector<std::string>& args) {
  rlimit limit = {};
  ::getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = std::min<rlim_t>(bytes, limit.rlim_max);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunSim(args, out, err);
  std::cerr << err.str();
  std::_Exit(status);
}

// A script larger than the memory the run may have is read and run a line at a time: it never
// has to be held whole. (The sanitizers reserve more address space than any such bound.)
TEST(Input, AScriptBiggerThanTheMemoryRunsAsAStream) {
  constexpr size_t kHeadroom = size_t{64} << 20;
  const std::string line =
      "expect loaded Mendwell yes # " + std::string(1000, 'x') + "\n";  // parsed, kept a while
  std::string text;
  for (size_t size = 0; size < kHeadroom + (kHeadroom / 4); size += line.size()) text += line;
  const TempFile script(text);
  text.clear();
  text.shrink_to_fit();
  const TempDir root;
  const std::vector<std::string> args = {"--root", root.Path().string(), "--script",
                                         script.Path().string()};
  EXPECT_EXIT(RunWithin(MappedBytes() + kHeadroom, args), ::testing::ExitedWithCode(0), "");
}
#endif

#if defined(_WIN32)
// Linux's SIGHUP, which reaches a Windows program only under wine on Linux, from the kernel.
constexpr int kLinuxHangUp = 1;
#endif

// The signal as it comes from outside: under wine a Linux one from the kernel, to this thread,
// as a closed terminal sends it.
void Raise(int signal) {
#if defined(_WIN32)
  if (signal == kLinuxHangUp) {
    constexpr int64_t kGetPid = 39, kGetThreadId = 186, kSignalThread = 234;
    os::LinuxCall(kSignalThread, os::LinuxCall(kGetPid), os::LinuxCall(kGetThreadId), signal);
    return;
  }
#endif
  std::raise(signal);
}

// A signal asks the run to stop between steps, as quit does: the world is saved, the temporary
// root removed, and the status says which signal it was.
class SignalOnLine : public std::streambuf {
 public:
  SignalOnLine(std::vector<std::string> lines, size_t at, int signal, int times = 1)
      : lines_(std::move(lines)), at_(at), signal_(signal), times_(times) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ == lines_.size()) return traits_type::eof();
    // As it arrives while the run waits for the line.
    if (next_ == at_) {
      for (int i = 0; i < times_; ++i) Raise(signal_);
    }
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> lines_;
  size_t at_;
  int signal_;
  int times_;
  size_t next_ = 0;
  std::string current_;
};

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, StopsBetweenStepsAndSavesAsQuitDoes) {
  const int signal = GetParam();
#if defined(_WIN32)
  if (signal == kLinuxHangUp && !os::UnderWineOnLinux()) GTEST_SKIP() << "not under wine on Linux";
#endif
  const std::vector<std::string> lines = {"container a", "container b", "container c"};
  {
    const TempDir root;
    SignalOnLine pipe(lines, 1, signal);
    std::istream in(&pipe);
    std::ostringstream err;
    EXPECT_EQ(RunStream(in, root.Path(), err), 128 + signal);
    EXPECT_NE(err.str().find(SignalName(signal) + ": the run stopped between steps"),
              std::string::npos)
        << err.str();
    const std::string save = ReadAll(WorldFile(root.Path()));
    EXPECT_NE(save.find("\"a\""), std::string::npos) << save;
    EXPECT_EQ(save.find("\"b\""), std::string::npos) << "a step after the signal ran: " << save;
  }
  SignalOnLine pipe(lines, 2, signal);
  std::istream in(&pipe);
  std::ostringstream err;
  ::testing::internal::CaptureStdout();
  const int status = RunStream(in, std::nullopt, err);
  const std::string trace = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 128 + signal) << err.str();
  const size_t start = trace.find("Server root ");
  const size_t end = trace.find(" (temporary)");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << trace;
  const fs::path temporary = trace.substr(start + 12, end - start - 12);
  EXPECT_FALSE(fs::exists(temporary)) << "the temporary root stayed: " << temporary;
}

#if defined(_WIN32)
// Ctrl-C reaches a Windows program as a console event, which no test can raise on itself; under
// wine a closed terminal's SIGHUP comes from Linux.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGTERM, kLinuxHangUp));
#else
// A closed terminal's SIGHUP, and every other signal a process can catch, stops it as SIGTERM does.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGRTMIN));
#endif

// A terminal that closes hangs up twice (the terminal, then as its session's leader ends): that
// is one stop, not a second signal that ends the run unsaved.
TEST(Signals, AHangUpThatComesTwiceIsOneStop) {
#if defined(_WIN32)
  const int hang_up = kLinuxHangUp;
  if (!os::UnderWineOnLinux()) GTEST_SKIP() << "not under wine on Linux";
#else
  const int hang_up = SIGHUP;
#endif
  const TempDir root;
  SignalOnLine pipe({"container a", "container b"}, 1, hang_up, 2);
  std::istream in(&pipe);
  std::ostringstream err;
  EXPECT_EQ(RunStream(in, root.Path(), err), 128 + hang_up) << err.str();
  const std::string save = ReadAll(WorldFile(root.Path()));
  EXPECT_NE(save.find("\"a\""), std::string::npos) << save;
  EXPECT_EQ(save.find("\"b\""), std::string::npos) << "a step after the signal ran: " << save;
}

#ifdef __linux__
// Output into a pipe whose reader is gone stops the output, not the run: the world is saved.
TEST(Pipe, AClosedOutputStopsTheOutputNotTheSave) {
  const TempDir root;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  std::cout.flush();
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(ends[1], 1);
  ::close(ends[1]);
  const ProgramRun outcome =
      RunInRoot(root.Path(), "container a\nrepeat 100 \"show\"\ncontainer b\nshow\n");
  std::cout.flush();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::clearerr(stdout);
  std::cout.clear();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(ReadAll(WorldFile(root.Path())).find("\"b\""), std::string::npos);
}
#endif

// ---- The prompt: typed commands are named by their text, help fits a screen ----------------

TEST(Prompt, AStepTypedAtThePromptThatFailsQuotesTheCommand) {
  const TemporaryRoot root;
  Server server(root.Path());
  server.BeginStep();
  server.Start();
  Runner runner(server, /*echo=*/false);
  const std::optional<Line> line = ParseLine("  chat bob /mendwell ", 0, fs::current_path());
  ASSERT_TRUE(line.has_value());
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
  for (size_t start = 0; start < help.size();) {
    const size_t end = help.find('\n', start);
    const std::string line = help.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    ++lines;
    start = end == std::string::npos ? help.size() : end + 1;
  }
  EXPECT_LE(lines, 22u) << help;
  // Every name stands apart from its summary, the longest too.
  for (const char* name : {"begin-destroy", "plugininfo", "container"}) {
    EXPECT_NE(help.find(std::string(" ") + name + "  "), std::string::npos) << name << "\n" << help;
  }
  for (const char* name : {"container", "item", "tick", "repeat", "help", "expect"}) {
    const std::optional<std::string> details = CommandDetails(name);
    ASSERT_TRUE(details.has_value()) << name;
    EXPECT_EQ(details->rfind(std::string("  ") + name, 0), 0u) << *details;
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  EXPECT_NE(CommandDetails("expect")->find("expect durability <container> <item> <n>"),
            std::string::npos);
  // As it is: a plugin whose load failed is unloaded again.
  EXPECT_NE(CommandDetails("expect")->find("a plugin whose load failed is not loaded"),
            std::string::npos)
      << *CommandDetails("expect");
  EXPECT_NE(CommandDetails("config")->find("takes effect at the next reload"), std::string::npos)
      << *CommandDetails("config");
  EXPECT_FALSE(CommandDetails("sparkle").has_value());
  const ProgramRun outcome = RunProgram({"help", "tick"});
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
  const ProgramRun outcome = RunProgram({"--script", script.Path().string()});
  const std::string trace = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(outcome.status, 0) << outcome.err;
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
