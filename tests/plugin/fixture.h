// The plugin's tests: a fresh host with the sample config.json, and what the plugin registered
// and logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "standin/control.h"
#include "tests/standin/host_fixture.h"
#include "test_support/host_root.h"
#include "test_support/sample_config.h"

namespace mendwell::testing {

// One of the plugin's registrations with the host: its kind, as Registrations() names it
// ("console", "rcon", "chat", "timer"), and its name.
struct Registered {
  std::string kind;
  std::string name;
};

// What a load of the sample config registers with the host, and what its unload removes: one
// order for both, the console and RCON commands, the chat command (under `chat_command`), the
// timer callback.
std::vector<Registered> LoadRegistrations(std::string_view chat_command = "/mendwell");
// The host's calls for them, as HostCalls() gives them: "AddChatCommand /mendwell" at the load,
// "RemoveChatCommand /mendwell" at the unload.
std::vector<std::string> LoadCalls(std::string_view chat_command = "/mendwell");
std::vector<std::string> UnloadCalls(std::string_view chat_command = "/mendwell");
// What the host holds after the load, as Registrations() gives it: by kind, each in its order.
std::vector<std::string> RegisteredAfterLoad(std::string_view chat_command = "/mendwell");

// kConfig with other settings in "Mendwell", e.g. R"("Enabled": false, "ChatCommand": "/m")".
std::string ConfigWithSettings(std::string_view settings);
// The restore's log line, having found `boxes` boxes switched on.
std::string RestoredLine(int boxes);
// Why the config check refuses `text`, a JSON document: what a load or a reload of it reports.
std::string Refusal(std::string_view text);

class PluginTest : public standin::testing::HostFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes config.json where the plugin reads it; `text` is written as it stands.
  void WriteConfig(std::string_view text) { root_.WriteConfig(text); }
  void DeleteConfig() { root_.RemoveConfig(); }
  // The same, or no file at all for null.
  void WriteConfigOrNone(const char* text) {
    if (text == nullptr) {
      DeleteConfig();
    } else {
      WriteConfig(text);
    }
  }

  // Lines the plugin logger wrote, in order.
  std::vector<standin::LogLine> PluginLog() const;
  // The messages of the plugin logger's lines at `level`, in order.
  std::vector<std::string> PluginLogAt(int level) const;
  // The calls made on the host's registry and timer, as "AddChatCommand /mendwell"; a removal
  // that found nothing ends in " (not found)".
  std::vector<std::string> HostCalls() const;
  // What the host holds registered now, as "console Mendwell.Reload", "rcon Mendwell.Reload",
  // "chat /mendwell" and "timer mendwell".
  std::vector<std::string> Registrations() const;

  // The host's own folder, holding the plugin's.
  HostRoot root_;
  // Set by a test's constructor: the host's status stays Loading, as when the host loads its
  // plugins at the engine's start, until the test calls host_.BeginPlay().
  bool server_starting_ = false;
};

}  // namespace mendwell::testing
