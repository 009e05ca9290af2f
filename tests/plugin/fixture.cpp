// The plugin's tests: a fresh host with the sample config.json, and what the plugin registered
// and logged.
#include "fixture.h"

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/validate.h"

#include "plugin/lifecycle.h"

namespace mendwell::testing {

namespace {

// Each kind of registration: the name Registrations() gives it and the host's call for it, after
// "Add" or "Remove"; in the order Registrations() lists the kinds.
struct Kind {
  std::string_view kind;
  std::string_view call;
};
constexpr Kind kKinds[] = {{"console", "ConsoleCommand"},
                           {"rcon", "RconCommand"},
                           {"chat", "ChatCommand"},
                           {"timer", "OnTimerCallback"}};

std::vector<std::string> Calls(std::string_view op, std::string_view chat_command) {
  std::vector<std::string> calls;
  for (const Registered& made : LoadRegistrations(chat_command)) {
    for (const Kind& kind : kKinds) {
      if (kind.kind == made.kind) {
        calls.push_back(std::string(op) + std::string(kind.call) + " " + made.name);
      }
    }
  }
  return calls;
}

}  // namespace

std::vector<Registered> LoadRegistrations(std::string_view chat_command) {
  std::vector<Registered> made;
  for (const char* command :
       {"Mendwell.Reload", "Mendwell.Status", "Mendwell.List", "Mendwell.Off"}) {
    made.push_back({"console", command});
    made.push_back({"rcon", command});
  }
  made.push_back({"chat", std::string(chat_command)});
  made.push_back({"timer", "mendwell"});
  return made;
}

std::vector<std::string> LoadCalls(std::string_view chat_command) {
  return Calls("Add", chat_command);
}

std::vector<std::string> UnloadCalls(std::string_view chat_command) {
  return Calls("Remove", chat_command);
}

std::vector<std::string> RegisteredAfterLoad(std::string_view chat_command) {
  const std::vector<Registered> made = LoadRegistrations(chat_command);
  std::vector<std::string> held;
  for (const Kind& kind : kKinds) {
    for (const Registered& one : made) {
      if (one.kind == kind.kind) held.push_back(one.kind + " " + one.name);
    }
  }
  return held;
}

std::string ConfigWithSettings(std::string_view settings) {
  constexpr std::string_view kSettings = R"({"Enabled": true, "ChatCommand": "/mendwell"})";
  std::string text(kConfig);
  return text.replace(text.find(kSettings), kSettings.size(), "{" + std::string(settings) + "}");
}

std::string RestoredLine(int boxes) {
  return "Success structures loaded: " + std::to_string(boxes) + (boxes == 1 ? " box" : " boxes") +
         " with automatic repair switched on";
}

std::string Refusal(std::string_view text) {
  const std::optional<std::string> refusal = ValidateConfig(nlohmann::json::parse(text));
  if (!refusal) throw std::invalid_argument("the config check accepts " + std::string(text));
  return *refusal;
}

void PluginTest::SetUp() {
  HostFixture::SetUp();
  root_.Configure();
  WriteConfig(kConfig);
  // A server that has started, as the plugin mostly meets one: the game mode's begin-play has
  // run. A test of a server still starting says so.
  if (!server_starting_) host_.BeginPlay();
}

void PluginTest::TearDown() {
  // What a test loaded goes, and with it everything the plugin holds.
  Unload();
  HostFixture::TearDown();
}

std::vector<standin::LogLine> PluginTest::PluginLog() const {
  std::vector<standin::LogLine> lines;
  for (const auto& line : host_.Log().Lines()) {
    if (line.logger == "Mendwell") lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> PluginTest::PluginLogAt(int level) const {
  std::vector<std::string> messages;
  for (const auto& line : PluginLog()) {
    if (line.level == level) messages.push_back(line.message);
  }
  return messages;
}

std::vector<std::string> PluginTest::HostCalls() const {
  std::vector<std::string> calls;
  for (const auto& call : host_.Registry().Calls()) {
    calls.push_back(call.op + " " + call.name + (call.found ? "" : " (not found)"));
  }
  return calls;
}

std::vector<std::string> PluginTest::Registrations() const {
  std::vector<std::string> held;
  for (const auto& name : host_.Registry().ConsoleCommands()) held.push_back("console " + name);
  for (const auto& name : host_.Registry().RconCommands()) held.push_back("rcon " + name);
  for (const auto& name : host_.Registry().ChatCommands()) held.push_back("chat " + name);
  for (const auto& name : host_.Registry().TimerCallbacks()) held.push_back("timer " + name);
  return held;
}

}  // namespace mendwell::testing
