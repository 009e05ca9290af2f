// The built module as the host loads it: registrations, failed loads, cycles, export table.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define MENDWELL_LEAK_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MENDWELL_LEAK_SANITIZER 1
#endif
#endif
#if defined(MENDWELL_LEAK_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include "fixture.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kModulePath = MENDWELL_MODULE_PATH;

class ModuleTest : public PluginTest {
 protected:
  void TearDown() override {
    if (host_.Modules().IsLoaded("Mendwell")) host_.Modules().Unload("Mendwell");
    // After the unload: the host's next line must not reach code of the module.
    host_.Log().Write(standin::kLogInfo, "after the module");
    EXPECT_TRUE(HostComplaints().empty()) << HostComplaints().front();
    PluginTest::TearDown();
  }

  void LoadModule() {
    std::string error;
    ASSERT_TRUE(host_.Modules().Load("Mendwell", kModulePath, &error)) << error;
  }

  // Loads the module and switches a box on, so that the tracked list holds game memory.
  void LoadAndSwitchOnABox() {
    auto* alice = world_.AddPlayer("alice");
    box_ = world_.AddContainer("box", {.desc = "Chest", .box = "Tools"});
    world_.Aim(alice, box_);
    blocks_before_load_ = standin::allocator().LiveBlocks();
    LoadModule();
    EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
    EXPECT_EQ(alice->Replies.size(), 1u);
    host_.Timer().Advance(2);  // the restore, and sweeps
    EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
    EXPECT_GT(standin::allocator().LiveBlocks(), blocks_before_load_)
        << "the tracked list holds game memory";
  }

  // The host's own warnings and errors, such as what a module left behind when it was unloaded.
  Lines HostComplaints() const {
    Lines complaints;
    for (const auto& line : host_.Log().Lines()) {
      if (line.logger != "Mendwell" && line.level >= standin::kLogWarn) {
        complaints.push_back(line.message);
      }
    }
    return complaints;
  }

  APrimalStructureItemContainer* box_ = nullptr;
  size_t blocks_before_load_ = 0;
};

TEST_F(ModuleTest, LoadingRegistersAndUnloadingWithdrawsEverything) {
  LoadModule();
  EXPECT_EQ(HostCalls(), LoadCalls());
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);

  // The handlers are the module's own; what it hands the game and frees balances.
  const size_t live_blocks = standin::allocator().LiveBlocks();
  auto* alice = world_.AddPlayer("alice");
  world_.SetAdmin(alice, true);
  EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  ASSERT_EQ(alice->Replies.size(), 1u);
  EXPECT_EQ(alice->Replies[0].sender, "Mendwell");
  EXPECT_EQ(alice->Replies[0].text, "Aim at a storage box");
  EXPECT_TRUE(host_.Registry().Console(alice, "Mendwell.Reload"));
  ASSERT_EQ(alice->ServerMessages.size(), 1u);
  EXPECT_EQ(alice->ServerMessages[0].text, "Reloaded config");
  EXPECT_TRUE(standin::allocator().Errors().empty()) << standin::allocator().Errors().front();
  EXPECT_EQ(standin::allocator().LiveBlocks(), live_blocks);
  host_.Timer().Advance(1);
  EXPECT_EQ(PluginLogAt(standin::kLogInfo), Lines{RestoredLine(0)});

  host_.Registry().ClearCalls();
  EXPECT_TRUE(host_.Modules().Unload("Mendwell"));
  EXPECT_EQ(HostCalls(), UnloadCalls());
  EXPECT_TRUE(Registrations().empty());
  host_.Log().Write(standin::kLogInfo, "the host goes on");
  EXPECT_EQ(host_.Log().Lines().back().formatted.substr(15), "[ArkApi][info] the host goes on");
}

struct FailedLoad {
  const char* name;
  const char* config;  // null: no file
  const char*
      logged;  // null: the config check's refusal of `config`, after "Error reading config: "
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const FailedLoad& c, std::ostream* out) { *out << c.name; }

class ModuleFailedLoadTest : public ModuleTest, public ::testing::WithParamInterface<FailedLoad> {};

TEST_P(ModuleFailedLoadTest, AFailedLoadIsNotLoadedAndTheFixedConfigThenLoads) {
  const FailedLoad& c = GetParam();
  WriteConfigOrNone(c.config);
  const std::string logged =
      c.logged != nullptr ? c.logged : "Error reading config: " + Refusal(c.config);
  std::string error;
  EXPECT_FALSE(host_.Modules().Load("Mendwell", kModulePath, &error));
  EXPECT_EQ(error,
            "its entry point failed the load (error 1114, a DLL initialization routine failed)");
  EXPECT_FALSE(host_.Modules().IsLoaded("Mendwell"));
  const auto errors = PluginLogAt(standin::kLogError);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, logged.size()), logged);
  EXPECT_EQ(PluginLog().size(), 1u) << "the detach after the failed attach does nothing";
  EXPECT_EQ(HostCalls(), Lines{});
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
  EXPECT_TRUE(host_.Violations().All().empty());

  WriteConfig(kConfig);
  host_.Registry().ClearCalls();
  LoadModule();
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());
  EXPECT_TRUE(host_.Modules().Unload("Mendwell"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModuleFailedLoadTest,
    ::testing::Values(
        FailedLoad{"NoFile", nullptr, "Error reading config: Can't open config.json"},
        FailedLoad{
            "NotJson", "{\"Mendwell\": ",
            "Error reading config: ArkApi/Plugins/Mendwell/config.json is not valid JSON at "},
        FailedLoad{"NoChatCommand", R"({"Mendwell": {"Enabled": true}, "Messages": {}})", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ModuleTest, AnUnloadWithABoxSwitchedOnWithdrawsEverythingAndGivesItsMemoryBack) {
  // Who holds each of the host's sinks: its list and its own logger, and the plugin's logger
  // while it is loaded.
  const auto holders = [] {
    std::vector<long> counts;
    for (const auto& sink : GetLogSinks()) counts.push_back(sink.use_count());
    return counts;
  };
  const std::vector<long> before = holders();
  LoadAndSwitchOnABox();
  EXPECT_NE(holders(), before);
  host_.Registry().ClearCalls();
  EXPECT_TRUE(host_.Modules().Unload("Mendwell"));
  EXPECT_EQ(HostCalls(), UnloadCalls());
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(standin::allocator().LiveBlocks(), blocks_before_load_);
  EXPECT_EQ(holders(), before) << "the plugin's logger let go of the host's sinks";
}

// The memory of a process goes with its end. This test's process goes on, so what the module
// still holds then is no leak of the plugin's.
class EndedProcessMemory {
#if defined(MENDWELL_LEAK_SANITIZER)
  __lsan::ScopedDisabler not_a_leak_;
#endif
};

TEST_F(ModuleTest, AtTheProcessExitItCallsNothingAndGivesNothingBack) {
  [[maybe_unused]] const EndedProcessMemory ended_process_memory;
  LoadAndSwitchOnABox();
  const std::string marked = world_.DescriptiveName(box_);
  host_.Registry().ClearCalls();
  host_.Modules().EndProcess();
  EXPECT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
  EXPECT_EQ(HostCalls(), Lines{});
  EXPECT_FALSE(host_.Modules().IsLoaded("Mendwell"));
  EXPECT_TRUE(Registrations().empty()) << "what it left ended with the process";
  EXPECT_EQ(world_.DescriptiveName(box_), marked);
}

TEST_F(ModuleTest, AnUnloadBeforeTheRestoreLeavesNothingPending) {
  LoadModule();
  EXPECT_TRUE(host_.Modules().Unload("Mendwell"));
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
  host_.Timer().Advance(3);
  EXPECT_TRUE(PluginLog().empty());
  EXPECT_TRUE(host_.Violations().All().empty());
}

TEST_F(ModuleTest, ManyCyclesWithARestorePendingLeaveNothingBehind) {
  auto* alice = world_.AddPlayer("alice");
  auto* box = world_.AddContainer("box", {.desc = "Chest", .box = "Tools"});
  world_.Aim(alice, box);
  const size_t live_blocks = standin::allocator().LiveBlocks();

  for (int cycle = 0; cycle < 200; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    LoadModule();
    ASSERT_EQ(Registrations(), RegisteredAfterLoad());
    // Every other cycle the box is switched, on and off in turn, so that some unloads find it
    // tracked; in the others the restore is still pending, as the chat command runs it first.
    if (cycle % 2 == 0) {
      ASSERT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
    }
    ASSERT_TRUE(host_.Modules().Unload("Mendwell"));
    // The host's next line, with the module gone: nothing of it may sit in the sinks.
    host_.Log().Write(standin::kLogInfo, "unloaded " + std::to_string(cycle));
    ASSERT_TRUE(Registrations().empty());
    ASSERT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
    ASSERT_TRUE(host_.Violations().All().empty()) << host_.Violations().All().front();
    ASSERT_EQ(standin::allocator().LiveBlocks(), live_blocks);
  }
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
  EXPECT_EQ(alice->Replies.size(), 100u);

  host_.Log().Clear();
  host_.Timer().Advance(3);
  EXPECT_TRUE(PluginLog().empty());
}

#if !defined(_WIN32)
TEST_F(ModuleTest, ExportsItsEntryAlone) {
  const std::string command =
      std::string("nm -D --defined-only --format=just-symbols '") + kModulePath + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> chunk{};
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
    output += chunk.data();
  }
  const int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "nm is not installed";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(output, "DllMain\n") << "the module's dynamic symbol table exports these";
}
#endif

}  // namespace
}  // namespace mendwell::testing
