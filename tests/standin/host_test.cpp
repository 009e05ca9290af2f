// The stand-in fails what the real host and game would crash or corrupt on, loudly.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <arkapi/api.h>
#include <arkapi/game_functions.h>

#include "host_fixture.h"
#include "standin/plugins.h"

namespace standin::testing {
namespace {

struct LeftBehind {
  const char* name;
  const char* module;
  Lines reports;
  Lines held;  // what the host's registry still holds afterwards, of every kind
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const LeftBehind& c, std::ostream* out) { *out << c.name; }

std::string LeftRegistered(const std::string& what) {
  return "a " + what + " of unloaded module Broken is left registered; the real host would " +
         "call unloaded code";
}
std::string CalledWhenGone(const std::string& what) {
  return "the " + what + " of unloaded module Broken is called; the real host would call " +
         "unloaded code";
}

std::vector<LeftBehind> LeftBehindCases() {
  return {
    // Reported at the unload, however long its delay, and again when it falls due.
    LeftBehind{
        "DelayedRun",
        MENDWELL_MODULE_LEAVES_DELAYED_RUN,
        {"a delayed run of unloaded module Broken is pending for 1 s; the real host would call "
         "unloaded code when it is due",
         "a delayed run of unloaded module Broken is due; the real host would call unloaded "
         "code"},
        {"TimerUpdate"}},  // the host's own timer callback, made at the timer's first use
        LeftBehind{
            "Sink",
            MENDWELL_MODULE_ADDS_SINK,
            {"a log sink of unloaded module Broken is left in the host's sink list; the real host "
             "would call unloaded code at the next line through it"},
            {}},
        // The host keeps every one: reported at the unload, and again at the first call of
        // each, in the order the host reaches them.
        LeftBehind{
            "Registrations",
            MENDWELL_MODULE_LEAVES_REGISTRATIONS,
            {LeftRegistered("chat command \"/broken\""),
             LeftRegistered("console command \"broken.console\""),
             LeftRegistered("rcon command \"broken.rcon\""),
             LeftRegistered("tick callback \"broken.tick\""),
             LeftRegistered("timer callback \"broken\""),
             LeftRegistered("chat-message callback \"broken.chat\""),
             CalledWhenGone("tick callback \"broken.tick\""),
             CalledWhenGone("timer callback \"broken\""),
             CalledWhenGone("chat command \"/broken\""),
             CalledWhenGone("chat-message callback \"broken.chat\""),
             CalledWhenGone("console command \"broken.console\""),
             CalledWhenGone("rcon command \"broken.rcon\"")},
            {"/broken", "broken.console", "broken.rcon", "broken.tick", "broken", "broken.chat"}},
#if defined(MENDWELL_MODULE_LEAVES_FORMATTER)
        // Only where the host's sinks format, each with a formatter of its own.
        LeftBehind{"Formatter",
                   MENDWELL_MODULE_LEAVES_FORMATTER,
                   {"a log formatter of unloaded module Broken is left in a host sink; the real "
                    "host would "
                    "call unloaded code at its next line"},
                   {}},
#endif
  };
}

class StrictHostLeftBehindTest : public StrictHostTest,
                                 public ::testing::WithParamInterface<LeftBehind> {};

TEST_P(StrictHostLeftBehindTest, WhatAnUnloadedModuleLeftWithTheHostIsReportedAndNeverCalled) {
  const LeftBehind& c = GetParam();
  auto* alice = world_.AddPlayer("alice");
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", c.module, &error)) << error;
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  // Due, typed and called, twice: none of it may reach the module's code.
  for (int i = 0; i < 2; ++i) {
    host_.Timer().Advance(2);
    EXPECT_FALSE(host_.Registry().Chat(alice, "/broken"));
    EXPECT_FALSE(host_.Registry().Console(alice, "broken.console"));
    EXPECT_FALSE(host_.Rcon().Send("broken.rcon"));
    host_.Log().Write(standin::kLogInfo, "the host goes on");
  }

  EXPECT_EQ(host_.Violations().All(), c.reports);
  Lines logged;
  for (const auto& report : c.reports) logged.push_back("[ArkApi][error] " + report);
  EXPECT_EQ(HostErrorLines(), logged);
  Lines held;
  for (const auto& names :
       {host_.Registry().ChatCommands(), host_.Registry().ConsoleCommands(),
        host_.Registry().RconCommands(), host_.Registry().TickCallbacks(),
        host_.Registry().TimerCallbacks(), host_.Registry().ChatMessageCallbacks()}) {
    held.insert(held.end(), names.begin(), names.end());
  }
  EXPECT_EQ(held, c.held);
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modules, StrictHostLeftBehindTest, ::testing::ValuesIn(LeftBehindCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StrictHostTest, ADelayedRunStaysPendingForAModuleLoadedAgainUnderItsName) {
  const Lines pending{
      "a delayed run of unloaded module Broken is pending for 1 s; the real host would call "
      "unloaded code when it is due"};
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_LEAVES_DELAYED_RUN, &error)) << error;
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  EXPECT_EQ(host_.Violations().All(), pending) << "reported at the unload, not only when it is due";
  host_.Violations().Clear();
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_LEAVES_DELAYED_RUN, &error)) << error;
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 2u);

  // The first load's run is not the second load's, though the module has the same name.
  host_.Timer().Advance(1);
  EXPECT_EQ(host_.Violations().All(),
            Lines{"a delayed run of unloaded module Broken is due; the real host would call "
                  "unloaded code"});
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
}

TEST_F(StrictHostTest, AModuleWhoseEntryThrowsFailsTheLoadAndWhatItLeftIsReported) {
  auto* alice = world_.AddPlayer("alice");
  std::string error;
  EXPECT_FALSE(host_.Modules().Load("Broken", MENDWELL_MODULE_THROWS_IN_ENTRY, &error));
  EXPECT_EQ(error,
            "its entry point threw a C++ exception, which failed the load (error 0xE06D7363)");
  EXPECT_FALSE(host_.Modules().IsLoaded("Broken"));
  EXPECT_EQ(host_.Violations().All(),
            Lines{"a chat command \"/broken\" of unloaded module Broken is left registered; the "
                  "real host would call unloaded code"});
  EXPECT_FALSE(host_.Registry().Chat(alice, "/broken")) << "never called";
  EXPECT_EQ(host_.Violations().All().back(),
            "the chat command \"/broken\" of unloaded module Broken is called; the real host "
            "would call unloaded code");
}

// Where a module exports them, the host calls its "Plugin_Init" after the loader's attach, and
// its "Plugin_Unload" before the loader's detach.
TEST_F(StrictHostTest, AModulesExportedStartAndEndRunAfterItsAttachAndBeforeItsDetach) {
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_EXPORTS_PLUGIN_CALLS, &error))
      << error;
  EXPECT_EQ(host_.Registry().ConsoleCommands(), (Lines{"broken.entry", "broken.init"}));
  host_.Registry().ClearCalls();
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  Lines calls;
  for (const auto& call : host_.Registry().Calls()) calls.push_back(call.op + " " + call.name);
  EXPECT_EQ(calls,
            (Lines{"RemoveConsoleCommand broken.init", "RemoveConsoleCommand broken.entry"}));
  EXPECT_TRUE(host_.Registry().ConsoleCommands().empty());
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
}

// The host unloads only a plugin whose module is still in its folder: one whose file was taken
// away stays loaded, and the refusal is logged.
TEST_F(StrictHostTest, AnUnloadOfAPluginWhoseModuleIsGoneFromItsFolderIsRefused) {
  std::string error;
  // Loaded from the build; the host's folder holds no ArkApi/Plugins/Broken/.
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_EXPORTS_PLUGIN_CALLS, &error))
      << error;
  EXPECT_FALSE(UnloadPlugin("Broken"));
  EXPECT_TRUE(host_.Modules().IsLoaded("Broken"));
  ASSERT_FALSE(host_.Log().Lines().empty());
  EXPECT_EQ(host_.Log().Lines().back().message,
            "Plugin Broken not unloaded: its module is gone from its folder");
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
}

struct FailedAttach {
  const char* name;
  const char* module;
  Lines reports;
};

class StrictHostFailedAttachTest : public StrictHostTest,
                                   public ::testing::WithParamInterface<FailedAttach> {};

// After an attach that answers false the loader detaches the module before it unmaps it, as
// Windows does; a module's startup code ends its C runtime once, after DllMain's detach.
TEST_P(StrictHostFailedAttachTest, AFailedAttachIsFollowedByTheDetachAlone) {
  const FailedAttach& c = GetParam();
  std::string error;
  EXPECT_FALSE(host_.Modules().Load("Broken", c.module, &error));
  EXPECT_EQ(error,
            "its entry point failed the load (error 1114, a DLL initialization routine failed)");
  EXPECT_FALSE(host_.Modules().IsLoaded("Broken"));
  EXPECT_EQ(host_.Violations().All(), c.reports);
  standin::allocator().ClearErrors();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, StrictHostFailedAttachTest,
    ::testing::Values(
        // Its attach gives its block back, and so does its detach.
        FailedAttach{"GivesBackTwice",
                     MENDWELL_MODULE_FREES_AGAIN_AFTER_FAILED_ATTACH,
                     {"the game allocator was asked to free a block that is not live (freed "
                      "twice, or never taken from it); the real game would corrupt its heap"}},
        // Its detach gives back the block that a static holder keeps, before the holder's
        // destructor runs: right in Microsoft's order, twice in any other.
        FailedAttach{"UndoesItInItsDetach", MENDWELL_MODULE_UNDOES_FAILED_ATTACH_IN_DETACH, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StrictHostTest, AModuleThatCallsTheHostOrTheGameAsTheProcessExitsIsReported) {
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_UNLOADS_AT_PROCESS_EXIT, &error))
      << error;
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  ASSERT_TRUE(host_.Violations().All().empty())
      << "right at an unload: " << host_.Violations().All().front();

  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_UNLOADS_AT_PROCESS_EXIT, &error))
      << error;
  host_.Modules().EndProcess();
  const std::string exiting =
      " while the process exits: other threads are gone and may hold the game's locks";
  // Its detach, then its static destructor, and nothing from the loader's detach after them.
  EXPECT_EQ(host_.Violations().All(),
            (Lines{"Broken called the host's GetCommands" + exiting,
                   "Broken called the host's RemoveChatCommand" + exiting,
                   "Broken called the host's GetAddress of FMemory.Free" + exiting,
                   "Broken called the game's FMemory.Free" + exiting}));
  EXPECT_EQ(HostErrorLines().size(), host_.Violations().All().size());
  EXPECT_FALSE(host_.Modules().IsLoaded("Broken"));
}

TEST_F(StrictHostTest, WhatModulesLeaveAtTheProcessEndIsNeverCalledNorReported) {
  auto* alice = world_.AddPlayer("alice");
  std::vector<std::pair<const char*, const char*>> modules {
    {"Registrations", MENDWELL_MODULE_LEAVES_REGISTRATIONS},
        {"DelayedRun", MENDWELL_MODULE_LEAVES_DELAYED_RUN}, {"Sink", MENDWELL_MODULE_ADDS_SINK},
#if defined(MENDWELL_MODULE_LEAVES_FORMATTER)
        {"Formatter", MENDWELL_MODULE_LEAVES_FORMATTER},
#endif
  };
  std::string error;
  // What a module unloaded earlier left goes with the process as well.
  ASSERT_FALSE(host_.Modules().Load("Earlier", MENDWELL_MODULE_THROWS_IN_ENTRY, &error));
  host_.Violations().Clear();
  for (const auto& [name, path] : modules) {
    ASSERT_TRUE(host_.Modules().Load(name, path, &error)) << name << ": " << error;
  }
  host_.Modules().EndProcess();
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
  EXPECT_TRUE(host_.Modules().Loaded().empty());

  // Afterwards the host is a new process's: nothing of the ended modules is left to call.
  host_.Timer().Advance(2);
  EXPECT_FALSE(host_.Registry().Chat(alice, "/broken"));
  EXPECT_FALSE(host_.Registry().Console(alice, "broken.console"));
  EXPECT_FALSE(host_.Rcon().Send("broken.rcon"));
  host_.Log().Write(standin::kLogInfo, "the host goes on");
  EXPECT_TRUE(host_.Registry().ChatCommands().empty());
  EXPECT_TRUE(host_.Registry().TickCallbacks().empty());
  EXPECT_TRUE(host_.Registry().TimerCallbacks().empty());
  EXPECT_TRUE(host_.Registry().ChatMessageCallbacks().empty());
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_UNLOADS_AT_PROCESS_EXIT, &error))
      << error;
  EXPECT_EQ(host_.Registry().ChatCommands(), Lines{"/broken"});
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
}

TEST_F(StrictHostTest, ABadFreeIsReportedAtOnce) {
  auto* alice = world_.AddPlayer("alice");
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_FREES_GAME_STRING, &error)) << error;
  EXPECT_TRUE(host_.Registry().Chat(alice, "/broken"));
  EXPECT_EQ(host_.Violations().All(),
            Lines{"the game allocator was asked to free a block that is not live (freed twice, or "
                  "never taken from it); the real game would corrupt its heap"});
  EXPECT_EQ(HostErrorLines(), Lines{"[ArkApi][error] " + host_.Violations().All()[0]});
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
  standin::allocator().ClearErrors();
}

// What the host handed a module and the game destroyed reads as a pattern, never as a value a
// live object could hold.
TEST_F(StrictHostTest, AStaleReadOfWhatTheHostHandedOrTheGameDestroyedFindsThePattern) {
  auto* alice = world_.AddPlayer("alice");
  std::string error;
  ASSERT_TRUE(host_.Modules().Load("Broken", MENDWELL_MODULE_READS_STALE_MEMORY, &error)) << error;
  EXPECT_TRUE(host_.Registry().Chat(alice, "/keep"));
  world_.Destroy(alice);
  world_.AddPlayer("bob");  // a new object, which must not take alice's place
  host_.Log().Clear();
  EXPECT_TRUE(host_.Registry().Console(nullptr, "broken.peek"));
  Lines found;
  for (const auto& line : host_.Log().Lines()) {
    if (line.logger == "Broken") found.push_back(line.message);
  }
  const std::string pattern = std::to_string(static_cast<int32_t>(0xDDDDDDDDu));
  EXPECT_EQ(found, Lines{"line count " + pattern + ", player index " + pattern});
  ASSERT_TRUE(host_.Modules().Unload("Broken"));
}

TEST_F(StrictHostTest, AFieldAskedOfTheWrongObjectIsReportedNotRepaired) {
  auto* box = world_.AddContainer("box");
  auto* item = world_.AddItem(box, "pick");
  const std::string desc = "APrimalTargetableActor.DescriptiveName";
  // The real host adds the offset whatever the object is; the read would be garbage or a crash.
  EXPECT_EQ(GetAddress(item, desc), reinterpret_cast<uintptr_t>(item));
  EXPECT_EQ(GetAddress(nullptr, desc), 0u);
  EXPECT_EQ(GetBitField(box, std::string("UPrimalItem.bIsBlueprint")).num_bits, 0u);
  EXPECT_EQ(host_.Violations().All(),
            (Lines{"the field APrimalTargetableActor.DescriptiveName was asked of an object of "
                   "another class; the real host gives an address inside whatever that object "
                   "is, and a read through it is garbage",
                   "the field APrimalTargetableActor.DescriptiveName was asked of a null object; "
                   "the real host gives its bare offset, and a read through it crashes the server",
                   "the bit field UPrimalItem.bIsBlueprint was asked of an object of another "
                   "class; the real host gives an address that is not that field's"}));
  EXPECT_TRUE(host_.Members().Unknown().empty()) << "known names, wrongly used";

  // A null object is reported whatever the name: a read through the answer crashes.
  host_.Violations().Clear();
  GetAddress(nullptr, std::string("AActor.NoSuchField"));
  GetBitField(static_cast<const void*>(nullptr), std::string("AActor.bNoSuchBit"));
  EXPECT_EQ(host_.Violations().All().size(), 2u);
}

// Each of the 13 entries of the registry, in the host's table order, reaches what it registers.
TEST_F(StrictHostTest, EveryEntryOfTheRegistryReachesItsHandlerUntilItIsRemoved) {
  auto* alice = world_.AddPlayer("alice");
  auto& commands = ArkApi::GetCommands();
  auto name = [](const char* text) { return GameName(text); };
  std::vector<std::string> seen;
  commands.AddChatCommand(name("/hi").Get(),
                          [&](AShooterPlayerController*, FString* line, EChatSendMode::Type) {
                            seen.push_back("chat command: " + standin::ToUtf8(*line));
                          });
  commands.AddConsoleCommand(name("Test.Console").Get(),
                             [&](APlayerController*, FString* line, bool) {
                               seen.push_back("console: " + standin::ToUtf8(*line));
                             });
  commands.AddRconCommand(name("Test.Rcon").Get(), [&](RCONClientConnection* connection,
                                                       RCONPacket* packet, UWorld* w) {
    seen.push_back("rcon " + std::to_string(packet->Id) + ": " + standin::ToUtf8(packet->Body) +
                   (connection && w ? "" : " (no connection or world)"));
  });
  commands.AddOnTickCallback(name("tick").Get(),
                             [&](float delta) { seen.push_back("tick " + std::to_string(delta)); });
  commands.AddOnTimerCallback(name("timer").Get(), [&] { seen.push_back("timer"); });
  commands.AddOnChatMessageCallback(
      name("listen").Get(), [&](AShooterPlayerController*, FString* line, EChatSendMode::Type,
                                bool spam, bool command_executed) {
        seen.push_back("chat line: " + standin::ToUtf8(*line) + (spam ? " spam" : "") +
                       (command_executed ? " (a command)" : ""));
        return false;
      });

  host_.Registry().Chat(alice, "/hi there");
  host_.Registry().Chat(alice, "hello");
  host_.Registry().Console(alice, "Test.Console now");
  host_.Rcon().Send("Test.Rcon status", 7);
  host_.Timer().Advance(1);
  EXPECT_EQ(seen,
            (Lines{"chat command: /hi there", "chat line: /hi there (a command)",
                   "chat line: hello", "console: Test.Console now", "rcon 7: Test.Rcon status",
                   "tick 0.250000", "tick 0.250000", "tick 0.250000", "tick 0.250000", "timer"}));

  EXPECT_TRUE(commands.RemoveChatCommand(name("/hi").Get()));
  EXPECT_TRUE(commands.RemoveConsoleCommand(name("Test.Console").Get()));
  EXPECT_TRUE(commands.RemoveRconCommand(name("Test.Rcon").Get()));
  EXPECT_TRUE(commands.RemoveOnTickCallback(name("tick").Get()));
  EXPECT_TRUE(commands.RemoveOnTimerCallback(name("timer").Get()));
  EXPECT_TRUE(commands.RemoveOnChatMessageCallback(name("listen").Get()));
  EXPECT_FALSE(commands.RemoveOnTickCallback(name("tick").Get()));
  seen.clear();
  EXPECT_FALSE(host_.Registry().Chat(alice, "/hi"));
  EXPECT_FALSE(host_.Registry().Console(alice, "Test.Console"));
  EXPECT_FALSE(host_.Rcon().Send("Test.Rcon"));
  host_.Timer().Advance(1);
  EXPECT_TRUE(seen.empty());
}

// As the host's own hook of the game mode's begin-play sets it; a process started again loads
// again.
TEST_F(StrictHostTest, TheStatusIsLoadingUntilTheGameModesBeginPlay) {
  EXPECT_EQ(ArkApi::GetApiUtils().GetStatus(), ArkApi::ServerStatus::Loading);
  EXPECT_NE(ArkApi::GetApiUtils().GetWorld(), nullptr);
  host_.Timer().Advance(1);
  EXPECT_EQ(ArkApi::GetApiUtils().GetStatus(), ArkApi::ServerStatus::Loading);
  host_.BeginPlay();
  EXPECT_EQ(ArkApi::GetApiUtils().GetStatus(), ArkApi::ServerStatus::Ready);
  host_.ResetStatus();
  EXPECT_EQ(ArkApi::GetApiUtils().GetStatus(), ArkApi::ServerStatus::Loading);
}

TEST_F(StrictHostTest, TheGameFreesTheStringsOfAChatRecordItIsPassed) {
  auto* alice = world_.AddPlayer("alice");
  auto* send =
      reinterpret_cast<ArkApi::Game::FunctionType<"AShooterPlayerController.ClientChatMessage">*>(
          GetAddress(std::string("AShooterPlayerController.ClientChatMessage")));
  const size_t live = standin::allocator().LiveBlocks();
  FChatMessage record{};
  standin::AssignString(record.SenderName, "Mendwell");
  standin::AssignString(record.Message, "hello");
  standin::AssignString(record.UserId, "42");
  const FChatMessage kept = record;  // what a caller that frees them afterwards still holds
  send(alice, record);
  ASSERT_EQ(alice->Replies.size(), 1u);
  EXPECT_EQ(alice->Replies[0].sender, "Mendwell");
  EXPECT_EQ(alice->Replies[0].text, "hello");
  EXPECT_EQ(standin::allocator().LiveBlocks(), live);
  EXPECT_TRUE(standin::allocator().Errors().empty());

  FChatMessage again = kept;
  standin::FreeString(again.SenderName);
  standin::FreeString(again.Message);
  EXPECT_EQ(standin::allocator().Errors().size(), 2u) << "a caller that frees them double-frees";
  standin::allocator().ClearErrors();
}

}  // namespace
}  // namespace standin::testing
