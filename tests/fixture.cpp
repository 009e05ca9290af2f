// A fresh stand-in host and game, a server root with config.json, the allocator and the host's
// reports checked.
#include "fixture.h"

#include <atomic>
#include <chrono>
#include <random>

#include "plugin/lifecycle.h"

namespace mendwell::testing {

// Gives each test a fresh root folder and a cleared host and game world, and checks afterwards
// what the test left behind. SetUp takes the allocator's live block count only after the clearing,
// and TearDown unloads the plugin and clears the world before comparing with it. The remaining
// helpers write the configuration or turn the host's records into plain lists.
std::string ConfigWithSettings(std::string_view settings) {
  // Must match kConfig character for character: when find gives npos, replace throws
  // std::out_of_range.
  constexpr std::string_view kSettings = R"({"Enabled": true, "ChatCommand": "/mendwell"})";
  std::string text(kConfig);
  return text.replace(text.find(kSettings), kSettings.size(), "{" + std::string(settings) + "}");
}

void PluginTest::SetUp() {
  // Unique across the test processes that ctest runs side by side.
  static const std::string process_tag =
      std::to_string(std::random_device{}()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  static std::atomic<int> counter{0};
  root_ = std::filesystem::temp_directory_path() /
          ("mendwell-test-" + process_tag + "-" + std::to_string(counter++));
  // Has to come before WriteConfig, as a file stream creates no folders.
  std::filesystem::create_directories(root_ / "ArkApi/Plugins/Mendwell");
  host_.Reset();
  world_.Clear();
  world_.ClearCalls();
  standin::HostOptions options;
  options.current_dir = root_.string();
  host_.Configure(options);
  standin::allocator().ClearErrors();
  live_blocks_at_start_ = standin::allocator().LiveBlocks();
  WriteConfig(kConfig);
}

void PluginTest::TearDown() {
  // What a test loaded goes, and with it everything the plugin holds.
  Unload();
  world_.Clear();
  // front() is evaluated only when the check fails, so it is not called on an empty list.
  EXPECT_TRUE(host_.Violations().empty())
      << "the real host would have failed here: " << host_.Violations().front();
  EXPECT_EQ(standin::allocator().LiveBlocks(), live_blocks_at_start_)
      << "game allocator blocks leaked";
  EXPECT_TRUE(standin::allocator().Errors().empty())
      << "first allocator error: " << standin::allocator().Errors().front();
  host_.Reset();
  // Passing an error code keeps a failed removal from throwing out of the teardown.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void PluginTest::WriteConfig(std::string_view text) {
  // The temporary stream closes at the end of this statement, so the bytes are written before the
  // next read.
  std::ofstream(root_ / "ArkApi/Plugins/Mendwell/config.json", std::ios::binary) << text;
}

void PluginTest::DeleteConfig() {
  std::filesystem::remove(root_ / "ArkApi/Plugins/Mendwell/config.json");
}

std::vector<standin::LogLine> PluginTest::PluginLog() const {
  std::vector<standin::LogLine> lines;
  for (const auto& line : host_.LogLines()) {
    if (line.logger == "Mendwell") lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> PluginTest::PluginLogAt(int level) const {
  std::vector<std::string> messages;
  for (const auto& line : PluginLog()) {
    // An exact match: lines of a higher level are left out.
    if (line.level == level) messages.push_back(line.message);
  }
  return messages;
}

std::vector<std::string> PluginTest::HostCalls() const {
  std::vector<std::string> calls;
  for (const auto& call : host_.Calls()) {
    calls.push_back(call.op + " " + call.name + (call.found ? "" : " (not found)"));
  }
  return calls;
}

// Grouped by kind, not in order of registration: a timer comes after the chat commands even when
// it was added first.
std::vector<std::string> PluginTest::Registrations() const {
  std::vector<std::string> held;
  for (const auto& name : host_.ConsoleCommands()) held.push_back("console " + name);
  for (const auto& name : host_.RconCommands()) held.push_back("rcon " + name);
  for (const auto& name : host_.ChatCommands()) held.push_back("chat " + name);
  for (const auto& name : host_.TimerCallbacks()) held.push_back("timer " + name);
  return held;
}

}  // namespace mendwell::testing
