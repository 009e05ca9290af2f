// The host's registry as its own code keeps it: names registered any number of times and matched
// ignoring letter case, the first entry of a name called and removed whoever added it, rounds of
// callbacks over a copy of their list, and nothing of an unloaded module's taken out.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <arkapi/api.h>

#include "host_fixture.h"

namespace standin::testing {
namespace {

using Seen = std::function<void()>;

// One kind of command: how a handler is registered and removed under a name, how a line reaches
// it, and what the host holds of that kind.
struct CommandKind {
  const char* name;
  const char* kind;  // as a report names it
  void (*add)(const char* name, Seen seen);
  bool (*remove)(const char* name);
  bool (*run)(std::string_view line);
  std::vector<std::string> (*names)();
};
void PrintTo(const CommandKind& c, std::ostream* out) { *out << c.name; }

const CommandKind kChat{
    "Chat",
    "chat command",
    [](const char* name, Seen seen) {
      ArkApi::GetCommands().AddChatCommand(
          GameName(name).Get(),
          [seen](AShooterPlayerController*, FString*, EChatSendMode::Type) { seen(); });
    },
    [](const char* name) { return ArkApi::GetCommands().RemoveChatCommand(GameName(name).Get()); },
    [](std::string_view line) { return host().Registry().Chat(nullptr, line); },
    [] { return host().Registry().ChatCommands(); }};
const CommandKind kConsole{
    "Console",
    "console command",
    [](const char* name, Seen seen) {
      ArkApi::GetCommands().AddConsoleCommand(
          GameName(name).Get(), [seen](APlayerController*, FString*, bool) { seen(); });
    },
    [](const char* name) {
      return ArkApi::GetCommands().RemoveConsoleCommand(GameName(name).Get());
    },
    [](std::string_view line) { return host().Registry().Console(nullptr, line); },
    [] { return host().Registry().ConsoleCommands(); }};
const CommandKind kRcon{
    "Rcon",
    "rcon command",
    [](const char* name, Seen seen) {
      ArkApi::GetCommands().AddRconCommand(
          GameName(name).Get(), [seen](RCONClientConnection*, RCONPacket*, UWorld*) { seen(); });
    },
    [](const char* name) { return ArkApi::GetCommands().RemoveRconCommand(GameName(name).Get()); },
    [](std::string_view line) { return host().Rcon().Send(line); },
    [] { return host().Registry().RconCommands(); }};

// One kind of callback that the host runs in rounds: how one is registered and removed, and what
// runs at least two rounds of it.
struct RoundKind {
  const char* name;
  const char* kind;
  const char* module_entry;  // what the module withdraws_callbacks registers of this kind
  void (*add)(const char* name, Seen seen);
  bool (*remove)(const char* name);
  void (*rounds)();
};
void PrintTo(const RoundKind& c, std::ostream* out) { *out << c.name; }

const RoundKind kTick{"Tick",
                      "tick callback",
                      "broken.tick",
                      [](const char* name, Seen seen) {
                        ArkApi::GetCommands().AddOnTickCallback(GameName(name).Get(),
                                                                [seen](float) { seen(); });
                      },
                      [](const char* name) {
                        return ArkApi::GetCommands().RemoveOnTickCallback(GameName(name).Get());
                      },
                      [] { host().Timer().Advance(1); }};  // a second of frames
const RoundKind kTimer{"Timer",
                       "timer callback",
                       "broken",
                       [](const char* name, Seen seen) {
                         ArkApi::GetCommands().AddOnTimerCallback(GameName(name).Get(),
                                                                  [seen] { seen(); });
                       },
                       [](const char* name) {
                         return ArkApi::GetCommands().RemoveOnTimerCallback(GameName(name).Get());
                       },
                       [] { host().Timer().Advance(2); }};
const RoundKind kChatMessage{
    "ChatMessage",
    "chat-message callback",
    "broken.chat",
    [](const char* name, Seen seen) {
      ArkApi::GetCommands().AddOnChatMessageCallback(
          GameName(name).Get(),
          [seen](AShooterPlayerController*, FString*, EChatSendMode::Type, bool, bool) {
            seen();
            return false;
          });
    },
    [](const char* name) {
      return ArkApi::GetCommands().RemoveOnChatMessageCallback(GameName(name).Get());
    },
    [] {
      host().Registry().Chat(nullptr, "hello");
      host().Registry().Chat(nullptr, "again");
    }};

class CommandRegistryTest : public StrictHostTest,
                            public ::testing::WithParamInterface<CommandKind> {};

TEST_P(CommandRegistryTest, ANameTakesAnyNumberOfEntriesAndTheFirstIsCalledAndRemovedFirst) {
  const CommandKind& c = GetParam();
  Lines seen;
  c.add("Test.Cmd", [&] { seen.push_back("first"); });
  c.add("TEST.cmd", [&] { seen.push_back("second"); });
  EXPECT_EQ(c.names(), (Lines{"Test.Cmd", "TEST.cmd"})) << "both kept, as registered";

  EXPECT_TRUE(c.run("test.CMD now"));
  EXPECT_TRUE(c.remove("tEST.cMD"));
  EXPECT_EQ(c.names(), Lines{"TEST.cmd"}) << "the first went";
  EXPECT_TRUE(c.run("Test.Cmd"));
  EXPECT_TRUE(c.remove("test.cmd"));
  EXPECT_FALSE(c.remove("test.cmd"));
  EXPECT_FALSE(c.run("Test.Cmd"));
  EXPECT_EQ(seen, (Lines{"first", "second"}));
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
}

// The host calls the handler in its list itself: one that withdraws itself while it runs is
// destroyed while it runs. Withdrawing another entry of the list is safe.
TEST_P(CommandRegistryTest, ACommandThatWithdrawsItselfWhileItRunsIsReported) {
  const CommandKind& c = GetParam();
  Lines seen;
  c.add("Test.Other", [&] { seen.push_back("other"); });
  c.add("Test.Cmd", [&] { seen.push_back(c.remove("Test.Other") ? "took other" : "no other"); });
  EXPECT_TRUE(c.run("Test.Cmd"));
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();

  c.add("Test.Self", [&] { seen.push_back(c.remove("test.self") ? "took itself" : "nothing"); });
  EXPECT_TRUE(c.run("Test.Self"));
  EXPECT_EQ(seen, (Lines{"took other", "took itself"}));
  EXPECT_EQ(host_.Violations().All(),
            Lines{std::string("the ") + c.kind +
                  " \"Test.Self\" of the host was withdrawn while it ran; the real host destroys "
                  "the handler it is running"});
  EXPECT_EQ(c.names(), Lines{"Test.Cmd"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, CommandRegistryTest, ::testing::Values(kChat, kConsole, kRcon),
                         [](const auto& param) { return std::string(param.param.name); });

struct LineCase {
  const char* name;
  const char* line;
  bool taken;
};
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTest : public StrictHostTest,
                        public ::testing::WithParamInterface<std::tuple<CommandKind, LineCase>> {};

// The host splits the line at spaces, dropping empty pieces, and compares the first piece whole
// with each name, ignoring letter case.
TEST_P(CommandLineTest, TheLinesFirstWordNamesTheCommand) {
  const auto& [kind, c] = GetParam();
  int calls = 0;
  kind.add("Test.Cmd", [&] { ++calls; });
  EXPECT_EQ(kind.run(c.line), c.taken);
  EXPECT_EQ(calls, c.taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CommandLineTest,
    ::testing::Combine(::testing::Values(kChat, kConsole, kRcon),
                       ::testing::Values(LineCase{"Exact", "Test.Cmd", true},
                                         LineCase{"OtherCase", "tEsT.cMd", true},
                                         LineCase{"Arguments", "TEST.CMD a  b", true},
                                         LineCase{"LeadingSpaces", "   Test.Cmd", true},
                                         LineCase{"TabIsNoSeparator", "Test.Cmd\tx", false},
                                         LineCase{"Shorter", "Test.Cm", false},
                                         LineCase{"Longer", "Test.Cmdx", false},
                                         LineCase{"SecondWord", "x Test.Cmd", false},
                                         LineCase{"Empty", "", false},
                                         LineCase{"OnlySpaces", "   ", false})),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

class RoundTest : public StrictHostTest, public ::testing::WithParamInterface<RoundKind> {
 protected:
  int Count(const Lines& seen, const std::string& what) {
    return static_cast<int>(std::count(seen.begin(), seen.end(), what));
  }
};

TEST_P(RoundTest, ACallbackWithdrawnDuringARoundIsStillCalledInItAndNeverAfter) {
  const RoundKind& c = GetParam();
  Lines seen;
  bool withdrawn = false;
  c.add("first", [&] {
    seen.push_back("first");
    if (!withdrawn) withdrawn = c.remove("SECOND");
  });
  c.add("second", [&] { seen.push_back("second"); });
  c.rounds();
  EXPECT_TRUE(withdrawn);
  EXPECT_EQ(Count(seen, "second"), 1) << "called in the round it was withdrawn in only";
  EXPECT_GE(Count(seen, "first"), 2);
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
}

TEST_P(RoundTest, ANameTakesAnyNumberOfEntriesAndTheFirstIsRemovedFirst) {
  const RoundKind& c = GetParam();
  Lines seen;
  c.add("Cb", [&] { seen.push_back("first"); });
  c.add("CB", [&] { seen.push_back("second"); });
  EXPECT_TRUE(c.remove("cb"));
  c.rounds();
  EXPECT_EQ(Count(seen, "first"), 0);
  EXPECT_GE(Count(seen, "second"), 2);
  EXPECT_TRUE(c.remove("cB"));
  EXPECT_FALSE(c.remove("cb"));
}

// A module withdraws its callbacks in its detach, rightly; something unloads it during a round.
// The round's copy still holds them: a call after the unload, or the copy's end, which destroys
// them, runs unloaded code on a live server.
TEST_P(RoundTest, AModuleUnloadedDuringARoundIsReportedWhereTheRoundReachesItsCallback) {
  const RoundKind& c = GetParam();
  const auto unload = [this] {
    if (host_.Modules().IsLoaded("Broken")) {
      ASSERT_TRUE(host_.Modules().Unload("Broken"));
    }
  };
  std::string error;
  for (const bool unloaded_first : {true, false}) {
    SCOPED_TRACE(unloaded_first ? "the unload comes first" : "the module's callback comes first");
    if (unloaded_first) c.add("unload", unload);
    ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_WITHDRAWS_CALLBACKS, &error))
        << error;
    if (!unloaded_first) c.add("unload", unload);
    c.rounds();
    const std::string entry =
        std::string("the ") + c.kind + " \"" + c.module_entry + "\" of unloaded module Broken";
    EXPECT_EQ(host_.Violations().All(),
              Lines{entry + (unloaded_first
                                 ? " is called in the round it was withdrawn in, as the real "
                                   "host runs a round over a copy of the list; the real host "
                                   "would call unloaded code"
                                 : ", withdrawn during a round, is destroyed with the round's "
                                   "copy of the list; the real host would call unloaded code")});
    EXPECT_TRUE(c.remove("unload"));
    host_.Violations().Clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTest, ::testing::Values(kTick, kTimer, kChatMessage),
                         [](const auto& param) { return std::string(param.param.name); });

// The host's spam check: a player's chat line within a second of the last one it took reaches no
// command and no chat callback; the next second's does. The mark is the world's clock, so lines
// at its start leave none, as the host tests for a last time above zero.
TEST_F(StrictHostTest, APlayersChatLineWithinASecondOfTheLastReachesNoPlugin) {
  int commands = 0;
  int callbacks = 0;
  kChat.add("/go", [&] { ++commands; });
  ArkApi::GetCommands().AddOnChatMessageCallback(
      GameName("seen").Get(),
      [&](AShooterPlayerController*, FString*, EChatSendMode::Type, bool, bool) {
        ++callbacks;
        return false;
      });
  AShooterPlayerController* alice = world_.AddPlayer("alice");
  AShooterPlayerController* bob = world_.AddPlayer("bob");
  const auto chat = [&](AShooterPlayerController* player) {
    return host_.Registry().Chat(player, "/go");
  };

  EXPECT_TRUE(chat(alice));
  EXPECT_TRUE(chat(alice)) << "at the clock's start";
  host_.Timer().Advance(1);
  EXPECT_TRUE(chat(alice));
  EXPECT_FALSE(chat(alice)) << "within the second";
  EXPECT_TRUE(chat(bob)) << "another player's";
  host_.Timer().Advance(1);
  EXPECT_TRUE(chat(alice));
  EXPECT_EQ(commands, 5);
  EXPECT_EQ(callbacks, 5);

  ArkApi::GetCommands().RemoveOnChatMessageCallback(GameName("seen").Get());
  kChat.remove("/go");
}

// The host's timer runs the delayed runs from a timer callback of its own, registered at the
// timer's first use: a callback registered before that runs before them in each round.
TEST_F(StrictHostTest, DelayedRunsRunAtThePlaceOfTheHostsOwnTimerCallback) {
  Lines seen;
  kTimer.add("before", [&] { seen.push_back("before"); });
  API::Timer::Get().DelayExecute([&] { seen.push_back("delayed"); }, 1);
  kTimer.add("after", [&] { seen.push_back("after"); });
  API::Timer::Get().DelayExecute([&] { seen.push_back("delayed later"); }, 2);
  EXPECT_EQ(host_.Registry().TimerCallbacks(), (Lines{"before", "TimerUpdate", "after"}));
  host_.Timer().Advance(2);
  EXPECT_EQ(seen, (Lines{"before", "delayed", "after", "before", "delayed later", "after"}));
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
}

// The host walks its list of delayed runs itself, not a copy: a run that asks for another one
// adds to the list under the walk.
TEST_F(StrictHostTest, ADelayedRunThatAsksForAnotherIsReported) {
  int runs = 0;
  API::Timer::Get().DelayExecute(
      [&] {
        ++runs;
        API::Timer::Get().DelayExecute([&] { ++runs; }, 1);
      },
      1);
  host_.Timer().Advance(1);
  EXPECT_EQ(host_.Violations().All(),
            Lines{"the host asked for a delayed run from inside a delayed run; the real host adds "
                  "it to the list it is walking, and walks freed memory once the list grows"});
  host_.Timer().Advance(1);
  EXPECT_EQ(runs, 2) << "asked for all the same, as the host does";
}

// A module that withdraws its chat command at its unload, while another entry of that name came
// first: the host removes that one, and the module's stays behind in its unloaded code.
TEST_F(StrictHostTest, AModulesRemovalTakesTheFirstEntryOfTheNameWhoeverAddedIt) {
  Lines seen;
  kChat.add("/BROKEN", [&] { seen.push_back("the host's"); });
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_UNLOADS_AT_PROCESS_EXIT, &error))
      << error;
  EXPECT_EQ(kChat.names(), (Lines{"/BROKEN", "/broken"}));
  Lines warned;
  for (const auto& line : host_.Log().Lines()) {
    if (line.level == kLogWarn) warned.push_back(line.logger + ": " + line.message);
  }
  EXPECT_EQ(warned, Lines{"ArkApi: module Broken registers the chat command \"/broken\" under the "
                          "name of the chat command \"/BROKEN\" of the host: the real host calls "
                          "and removes only the first entry of a name, whoever added it"});
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  EXPECT_EQ(kChat.names(), Lines{"/broken"});
  EXPECT_FALSE(kChat.run("/broken"));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(host_.Violations().All(),
            (Lines{"module Broken's RemoveChatCommand(\"/broken\") took the chat command "
                   "\"/BROKEN\" of the host, the first of that name: the real host removes the "
                   "first entry of a name, whoever added it, so that handler is gone and the "
                   "caller's own stays registered",
                   "a chat command \"/broken\" of unloaded module Broken is left registered; the "
                   "real host would call unloaded code",
                   "the chat command \"/broken\" of unloaded module Broken is called; the real "
                   "host would call unloaded code"}));
  EXPECT_EQ(HostErrorLines().size(), 3u);
}

TEST_F(StrictHostTest, WhatAnUnloadedModuleLeftShadowsItsNextLoadsEntries) {
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_LEAVES_REGISTRATIONS, &error))
      << error;
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_LEAVES_REGISTRATIONS, &error))
      << error;
  host_.Violations().Clear();
  EXPECT_EQ(kChat.names(), (Lines{"/broken", "/broken"}));
  // The first entry of the name is the first load's, in code that is gone.
  EXPECT_FALSE(kChat.run("/broken"));
  EXPECT_FALSE(kConsole.run("broken.console"));
  EXPECT_FALSE(kChat.run("/broken")) << "reported once";
  EXPECT_EQ(host_.Violations().All(),
            (Lines{"the chat command \"/broken\" of unloaded module Broken is called; the real "
                   "host would call unloaded code",
                   "the chat-message callback \"broken.chat\" of unloaded module Broken is "
                   "called; the real host would call unloaded code",
                   "the console command \"broken.console\" of unloaded module Broken is called; "
                   "the real host would call unloaded code"}));
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
}

TEST_F(StrictHostTest, ARemovalOfWhatAnUnloadedModuleLeftIsReportedAndNeverDestroysIt) {
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_LEAVES_REGISTRATIONS, &error))
      << error;
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  host_.Violations().Clear();
  EXPECT_TRUE(kChat.remove("/BROKEN"));
  EXPECT_TRUE(ArkApi::GetCommands().RemoveOnTimerCallback(GameName("Broken").Get()));
  EXPECT_TRUE(kChat.names().empty());
  EXPECT_TRUE(host_.Registry().TimerCallbacks().empty());
  EXPECT_EQ(host_.Violations().All(),
            (Lines{"the host's RemoveChatCommand(\"/BROKEN\") took the chat command \"/broken\" "
                   "of unloaded module Broken, the first of that name; the real host destroys "
                   "its handler, which calls unloaded code",
                   "the host's RemoveOnTimerCallback(\"Broken\") took the timer callback "
                   "\"broken\" of unloaded module Broken, the first of that name; the real host "
                   "destroys its handler, which calls unloaded code"}));
}

}  // namespace
}  // namespace standin::testing
