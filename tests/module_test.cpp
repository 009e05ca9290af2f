// The built module as the host loads it: registrations, failed loads, cycles, export table.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <spdlog/common.h>

#include "fixture.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

// The path comes from a macro the build has to define, so these tests open the library file from
// disk, as a host would.
constexpr const char* kModulePath = MENDWELL_MODULE_PATH;

// Compared as a whole vector, so the order counts as well as the names: console, chat, then timer.
const Lines kRegistered = {"console Mendwell.Reload", "chat /mendwell", "timer mendwell"};

class ModuleTest : public PluginTest {
 protected:
  // The module is unloaded before the log is read, because a registration left behind is only
  // reported at unload. front() on an empty list would be undefined, but GoogleTest evaluates the
  // streamed text only once the expectation has failed, and then the list has a line.
  void TearDown() override {
    if (host_.IsLoaded("Mendwell")) host_.UnloadModule("Mendwell");
    EXPECT_TRUE(HostComplaints().empty()) << HostComplaints().front();
    PluginTest::TearDown();
  }

  // A fatal failure here returns from this helper alone; the calling test goes on with its next
  // line.
  void LoadModule() {
    std::string error;
    ASSERT_TRUE(host_.LoadModule("Mendwell", kModulePath, &error)) << error;
  }

  // The host's own warnings, such as registrations a module left behind when it was unloaded.
  Lines HostComplaints() const {
    Lines complaints;
    for (const auto& line : host_.LogLines()) {
      // The module's own warnings and errors are left out, since tests such as the failed loads
      // expect them and check them separately.
      if (line.logger != "Mendwell" && line.level >= spdlog::level::warn) {
        complaints.push_back(line.message);
      }
    }
    return complaints;
  }
};

TEST_F(ModuleTest, LoadingRegistersAndUnloadingWithdrawsEverything) {
  LoadModule();
  EXPECT_EQ(HostCalls(), (Lines{"AddConsoleCommand Mendwell.Reload", "AddChatCommand /mendwell",
                                "AddOnTimerCallback mendwell", "DelayExecute 1"}));
  EXPECT_EQ(Registrations(), kRegistered);

  // The handlers are the module's own.
  auto* alice = world_.AddPlayer("alice");
  EXPECT_TRUE(host_.Chat(alice, "/mendwell"));
  ASSERT_EQ(alice->Replies.size(), 1u);
  EXPECT_EQ(alice->Replies[0].text, "Aim at a storage box");
  EXPECT_TRUE(host_.Console(alice, "Mendwell.Reload"));
  ASSERT_EQ(alice->ServerMessages.size(), 1u);
  EXPECT_EQ(alice->ServerMessages[0].text, "Reloaded config");
  // DelayExecute is a call but no registration, so it is missing from kRegistered. One step of the
  // clock reaches that run, and its line is the only one at info level: the chat command and the
  // reload added none.
  host_.Advance(1);
  EXPECT_EQ(PluginLogAt(spdlog::level::info), Lines{"Success structures loaded"});

  host_.ClearCalls();
  EXPECT_TRUE(host_.UnloadModule("Mendwell"));
  EXPECT_EQ(HostCalls(), (Lines{"RemoveConsoleCommand Mendwell.Reload",
                                "RemoveChatCommand /mendwell", "RemoveOnTimerCallback mendwell"}));
  EXPECT_TRUE(Registrations().empty());
}

TEST_F(ModuleTest, AFailedLoadLeavesTheModuleInert) {
  const struct {
    const char* config;  // null: no file
    const char* logged;
    Lines calls;
  } cases[] = {
      {nullptr, "Error reading config: Can't open config.json", {}},
      {R"({"Mendwell": {"Enabled": true}, "Messages": {}})",
       "Error reading config: \"Mendwell\" -> \"ChatCommand\" is missing: it must be the chat "
       "command's name, a string",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // The counts below are exact, so each case has to start without the calls and log lines of the
    // one before.
    host_.Reset();
    if (c.config == nullptr) {
      DeleteConfig();
    } else {
      WriteConfig(c.config);
    }
    // The host's load succeeds even when the plugin refuses its configuration; the failure shows
    // only in the log and in the missing registrations.
    LoadModule();
    EXPECT_EQ(PluginLogAt(spdlog::level::err), Lines{c.logged});
    EXPECT_EQ(HostCalls(), c.calls);
    EXPECT_TRUE(Registrations().empty());
    EXPECT_EQ(host_.PendingDelayedRuns(), 0u);

    host_.ClearCalls();
    EXPECT_TRUE(host_.UnloadModule("Mendwell"));
    EXPECT_TRUE(HostCalls().empty());
    EXPECT_EQ(PluginLog().size(), 1u);
  }
}

TEST_F(ModuleTest, UnloadingDropsTheModulesPendingRestore) {
  LoadModule();
  ASSERT_EQ(host_.PendingDelayedRuns(), 1u);
  EXPECT_TRUE(host_.UnloadModule("Mendwell"));
  EXPECT_EQ(host_.PendingDelayedRuns(), 0u);
  // Three steps go past the delay of one, so a restore that had outlived its module would have run
  // and logged by now.
  host_.Advance(3);
  EXPECT_TRUE(PluginLog().empty());
}

TEST_F(ModuleTest, ManyCyclesWithARestorePendingLeaveNothingBehind) {
  auto* alice = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box", {.desc = "Chest", .box = "Tools"});
  world_.Aim(alice, box);
  // Taken once the player and the box exist, so that their own blocks are in the baseline and each
  // cycle must come back to exactly this number.
  const size_t live_blocks = standin::allocator().LiveBlocks();

  for (int cycle = 0; cycle < 200; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    LoadModule();
    ASSERT_EQ(Registrations(), kRegistered);
    ASSERT_EQ(host_.PendingDelayedRuns(), 1u);
    // Switched on and off in turn, so that every other unload finds the box tracked.
    ASSERT_TRUE(host_.Chat(alice, "/mendwell"));
    ASSERT_TRUE(host_.UnloadModule("Mendwell"));
    ASSERT_TRUE(Registrations().empty());
    ASSERT_EQ(host_.PendingDelayedRuns(), 0u);
    ASSERT_EQ(standin::allocator().LiveBlocks(), live_blocks);
  }
  // Cycles 0, 2 up to 198 switch the box on and 1, 3 up to 199 switch it off, so the even count
  // ends on the plain name. An odd count would leave it marked.
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
  EXPECT_EQ(alice->Replies.size(), 200u);

  host_.Advance(3);
  EXPECT_TRUE(PluginLog().empty());
}

#if !defined(_WIN32)
TEST_F(ModuleTest, ExportsNoSymbols) {
  // Quotes keep a path with blanks in one piece, and stderr joins the output so that nm's own
  // complaint appears in the failure message.
  const std::string command = std::string("nm -D --defined-only '") + kModulePath + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> chunk{};
  // A line longer than 255 characters arrives in several pieces, which appending joins again.
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
    output += chunk.data();
  }
  const int status = pclose(pipe);
  // A shell exits with 127 when it can't find the command, which says nothing about the module, so
  // the test is skipped rather than failed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "nm is not installed";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output, "") << "the module's dynamic symbol table exports these";
}
#endif

}  // namespace
}  // namespace mendwell::testing
