// Load and unload: host registrations, failed loads, startup restore, logger, callback errors.
#include <ctime>
#include <exception>
#include <regex>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "config/config.h"
#include "fixture.h"
#include "host/string.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "test_support/scratch.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr int kError = standin::kLogError;
constexpr int kInfo = standin::kLogInfo;

class LifecycleTest : public PluginTest {
 protected:
  // The text of what the load threw, or "" when it loaded.
  static std::string LoadError() {
    return ErrorOf([] { Load(); }).value_or("");
  }

  void Reload() { EXPECT_TRUE(host_.Registry().Console(nullptr, "Mendwell.Reload")); }
};

TEST_F(LifecycleTest, LoadAndUnloadCallTheHostInOrder) {
  Load();
  EXPECT_EQ(HostCalls(), LoadCalls());
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u) << "the restore runs from the timer callback";
  EXPECT_TRUE(PluginLog().empty());

  host_.Registry().ClearCalls();
  Unload();
  EXPECT_EQ(HostCalls(), UnloadCalls());
  EXPECT_TRUE(Registrations().empty());

  host_.Registry().ClearCalls();
  Unload();
  EXPECT_TRUE(HostCalls().empty()) << "a second unload has nothing left to remove";
}

TEST_F(LifecycleTest, ASecondLoadIsRefusedAndLoggedAndTheFirstStays) {
  Load();
  host_.Registry().ClearCalls();
  EXPECT_EQ(LoadError(), "Mendwell is loaded already");
  EXPECT_EQ(PluginLogAt(kError), Lines{"Mendwell was not loaded: Mendwell is loaded already"});
  EXPECT_TRUE(HostCalls().empty());
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());

  Unload();
  EXPECT_EQ(HostCalls(), UnloadCalls()) << "withdrawn once, in the order made";
}

TEST_F(LifecycleTest, AHandlerSomethingElseWithdrewIsAnErrorAtUnloadAndTheRestGoes) {
  Load();
  const std::string chat = host_.Registry().ChatCommands().at(0);
  // Another plugin, or the host itself, takes the chat command out first.
  EXPECT_TRUE(ArkApi::GetCommands().RemoveChatCommand(host::String::FromEngineName(chat).Get()));
  Unload();
  EXPECT_EQ(PluginLogAt(kError), Lines{"The host had no handler to withdraw under " + chat});
  EXPECT_TRUE(Registrations().empty());
}

struct RefusedLoad {
  const char* name;
  const char* text;   // null: no file
  const char* error;  // null: the config check's own refusal of `text`
};
// GoogleTest would print the case's bytes, padding and all: its name says enough.
void PrintTo(const RefusedLoad& c, std::ostream* out) { *out << c.name; }

class LifecycleRefusedLoadTest : public LifecycleTest,
                                 public ::testing::WithParamInterface<RefusedLoad> {};

TEST_P(LifecycleRefusedLoadTest, AFailedReadIsOneErrorLineAndNothingElse) {
  const RefusedLoad& c = GetParam();
  WriteConfigOrNone(c.text);
  const std::string error = c.error != nullptr ? c.error : Refusal(c.text);
  EXPECT_EQ(LoadError(), error);
  EXPECT_EQ(PluginLogAt(kError), Lines{"Error reading config: " + error});
  EXPECT_EQ(PluginLog().size(), 1u);
  EXPECT_TRUE(HostCalls().empty());
  EXPECT_EQ(host_.Timer().PendingDelayedRuns(), 0u);
  EXPECT_TRUE(PluginConfig().is_null());

  host_.Timer().Advance(3);
  EXPECT_EQ(PluginLog().size(), 1u) << "no restore runs";
  Unload();
  EXPECT_TRUE(HostCalls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LifecycleRefusedLoadTest,
    ::testing::Values(
        RefusedLoad{"NoFile", nullptr, "Can't open config.json"},
        RefusedLoad{
            "NotJson", "{\"Mendwell\": ",
            "ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 14: syntax "
            "error while parsing value - unexpected end of input; expected '[', '{', or a "
            "literal (mendwell-check-config on the file says what to change)"},
        RefusedLoad{"NoChatCommand", R"({"Mendwell": {"Enabled": true}, "Messages": {}})", nullptr},
        RefusedLoad{"ChatCommandNull",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": null}, "Messages": {}})",
                    nullptr},
        RefusedLoad{"ChatCommandAnArray",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": ["/mendwell"]}, )"
                    R"("Messages": {}})",
                    nullptr},
        RefusedLoad{"MendwellAString", R"({"Mendwell": "/mendwell", "Messages": {}})", nullptr},
        // The host matches a chat line by its first word: these names can never fire.
        RefusedLoad{"ChatCommandEmpty",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": ""}, "Messages": {}})",
                    "\"Mendwell\" -> \"ChatCommand\" cannot be the string \"\": the host takes a "
                    "chat line's first word, up to its first space, for the command, so a name "
                    "that is empty or holds a space can never be typed"},
        RefusedLoad{"ChatCommandWithASpace",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mend well"}, )"
                    R"("Messages": {}})",
                    nullptr},
        RefusedLoad{"ChatCommandEmptyBeforeItsNul",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": "\u0000/m"}, )"
                    R"("Messages": {}})",
                    nullptr},
        // A cap's text whose reply could take gigabytes, or send a control character.
        RefusedLoad{"TooManyBoxesOfAHugeWidth",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, )"
                    R"("Messages": {"TooManyBoxes": "{:>1000000000}"}})",
                    "\"Messages\" -> \"TooManyBoxes\" cannot be the string \"{:>1000000000}\": the "
                    "number may only be written plainly, \"{}\" or \"{:d}\", and at most 20 "
                    "characters wide, \"{:>20}\": a wider field could make a reply of gigabytes, "
                    "and another form (a precision, a width from an argument, \"{:c}\", \"{:x}\") "
                    "a text players cannot read"},
        RefusedLoad{"TooManyBoxesAsACharacter",
                    R"({"Mendwell": {"Enabled": true, "ChatCommand": "/m"}, )"
                    R"("Messages": {"TooManyBoxes": "Cap {:c}"}})",
                    nullptr},
        RefusedLoad{"EnabledTheStringTrue",
                    R"({"Mendwell": {"Enabled": "true", "ChatCommand": "/m"}, "Messages": {}})",
                    nullptr},
        RefusedLoad{"AnArray", "[]", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

struct CommandName {
  const char* name;
  const char* json_name;
  const char* registered;
};
void PrintTo(const CommandName& c, std::ostream* out) { *out << c.name; }

class LifecycleCommandNameTest : public LifecycleTest,
                                 public ::testing::WithParamInterface<CommandName> {};

TEST_P(LifecycleCommandNameTest, TheChatCommandNameGoesToTheHostByteByByte) {
  const CommandName& c = GetParam();
  WriteConfig(ConfigWithSettings(std::string(R"("Enabled": true, "ChatCommand": )") + c.json_name));
  Load();
  const std::string name = c.registered;
  EXPECT_EQ(HostCalls(), LoadCalls(name));
  EXPECT_EQ(host_.Registry().ChatCommands(), Lines{name});

  host_.Registry().ClearCalls();
  Unload();
  EXPECT_EQ(HostCalls(), UnloadCalls(name));
  EXPECT_TRUE(Registrations().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, LifecycleCommandNameTest,
                         ::testing::Values(
                             // é in UTF-8: two bytes, two question marks
                             CommandName{"Utf8", "\"/r\xC3\xA9pair\"", "/r??pair"},
                             CommandName{"Escaped", R"("/r\u00e9pair")", "/r??pair"},
                             CommandName{"MixedCase", R"("/MendWell")", "/MendWell"},
                             CommandName{"Nul", R"("/mend\u0000well")", "/mend"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LifecycleTest, APlayerReachesANonAsciiCommandByItsQuestionMarks) {
  WriteConfig(ConfigWithSettings("\"Enabled\": true, \"ChatCommand\": \"/r\xC3\xA9pair\""));
  Load();
  auto* alice = world_.AddPlayer("alice");
  EXPECT_FALSE(host_.Registry().Chat(alice, "/r\xC3\xA9pair"));
  EXPECT_TRUE(host_.Registry().Chat(alice, "/r??pair"));
  ASSERT_EQ(alice->Replies.size(), 1u);
  EXPECT_EQ(alice->Replies[0].text, "Aim at a storage box");
}

struct ReloadedName {
  const char* name;
  const char* settings;
  bool refused;
};
void PrintTo(const ReloadedName& c, std::ostream* out) { *out << c.name; }

class LifecycleReloadedNameTest : public LifecycleTest,
                                  public ::testing::WithParamInterface<ReloadedName> {};

TEST_P(LifecycleReloadedNameTest, AReloadKeepsTheChatCommandUnderTheNameItWasRegisteredWith) {
  const ReloadedName& c = GetParam();
  auto* alice = world_.AddPlayer("alice");
  Load();
  WriteConfig(ConfigWithSettings(c.settings));
  Reload();
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());
  EXPECT_FALSE(host_.Registry().Chat(alice, "/other"));
  EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));

  host_.Registry().ClearCalls();
  Unload();
  EXPECT_EQ(HostCalls(), UnloadCalls());
  EXPECT_TRUE(Registrations().empty());
  EXPECT_EQ(PluginLogAt(kError).size(), c.refused ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LifecycleReloadedNameTest,
    ::testing::Values(ReloadedName{"Renamed", R"("Enabled": true, "ChatCommand": "/other")", false},
                      ReloadedName{"NoName", R"("Enabled": true)", true},
                      ReloadedName{"NumberName", R"("Enabled": true, "ChatCommand": 42)", true}),
    [](const auto& param) { return std::string(param.param.name); });

struct RestoreSecond {
  const char* name;
  const char* settings;
  int requests;  // repair requests in the restore's second
};
void PrintTo(const RestoreSecond& c, std::ostream* out) { *out << c.name; }

class LifecycleRestoreTest : public LifecycleTest,
                             public ::testing::WithParamInterface<RestoreSecond> {};

TEST_P(LifecycleRestoreTest, TheStartupRestoreRunsAtTheFirstTimerCallBeforeThatSecondsSweep) {
  const RestoreSecond& c = GetParam();
  auto* box = world_.AddContainer("box", {.desc = "Chest - Mendwell: ON"});
  world_.AddItem(box, "pick", {.durability = 10, .seconds = 100});
  WriteConfig(ConfigWithSettings(c.settings));
  Load();
  EXPECT_EQ(HostCalls(), LoadCalls()) << "no delayed run is left with the host";
  EXPECT_EQ(TrackedContainers().Num(), 0);

  host_.Timer().Advance(1);
  EXPECT_EQ(PluginLogAt(kInfo), Lines{RestoredLine(1)});
  EXPECT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(world_.Calls("box.inventory", "UPrimalInventoryComponent.ServerRepairItem"), c.requests)
      << "the sweep of the same second already sees the restored box";

  host_.Timer().Advance(5);
  EXPECT_EQ(PluginLog().size(), 1u);
  EXPECT_EQ(TrackedContainers().Num(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LifecycleRestoreTest,
    ::testing::Values(RestoreSecond{"Enabled", R"("Enabled": true, "ChatCommand": "/mendwell")", 1},
                      // restored all the same
                      RestoreSecond{"Disabled", R"("Enabled": false, "ChatCommand": "/mendwell")",
                                    0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LifecycleTest, TheRestoreOfAnEarlierLoadNeverRuns) {
  world_.AddContainer("box", {.desc = "Chest - Mendwell: ON"});
  Load();
  Unload();
  host_.Timer().Advance(3);
  EXPECT_TRUE(PluginLog().empty());
  EXPECT_EQ(TrackedContainers().Num(), 0);

  // Loaded again before the first timer call: only the new load's restore runs.
  Load();
  Unload();
  Load();
  host_.Timer().Advance(1);
  EXPECT_EQ(PluginLogAt(kInfo), Lines{RestoredLine(1)});
  EXPECT_EQ(TrackedContainers().Num(), 1);
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M", std::localtime(&now));
  return stamp;
}

TEST_F(LifecycleTest, TheLoggerPrintsLocalDateAndTimeNameLevelAndMessage) {
  const std::string before = LocalStamp();
  DeleteConfig();
  LoadError();
  WriteConfig(kConfig);
  Load();
  host_.Timer().Advance(1);
  const std::string after = LocalStamp();

  const auto lines = PluginLog();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex error_line(
      R"(\d\d/\d\d/\d\d \d\d:\d\d \[Mendwell\]\[error\] Error reading config: Can't open config\.json)");
  const std::regex info_line(
      R"(\d\d/\d\d/\d\d \d\d:\d\d \[Mendwell\]\[info\] Success structures loaded: 0 boxes with automatic repair switched on)");
  EXPECT_TRUE(std::regex_match(lines[0].formatted, error_line)) << lines[0].formatted;
  EXPECT_TRUE(std::regex_match(lines[1].formatted, info_line)) << lines[1].formatted;
  for (const auto& line : lines) {
    const std::string stamp = line.formatted.substr(0, before.size());
    EXPECT_TRUE(stamp == before || stamp == after) << stamp << " is not local time " << before;
  }
  EXPECT_EQ(spdlog::get("Mendwell"), nullptr) << "kept out of spdlog's registry";
}

TEST_F(LifecycleTest, CallbackErrorsAreCaughtAndLogged) {
  const std::string enabled_as_string =
      "Chat command failed: \"Mendwell\" -> \"Enabled\" must be true or false, not the string "
      "\"true\"";
  // A file like this is refused; the plugin's callbacks must survive it all the same.
  const auto set_settings = [](const std::string& settings) {
    PluginConfig()["Mendwell"] = nlohmann::json::parse("{" + settings + "}");
  };
  Load();
  set_settings(R"("Enabled": "true", "ChatCommand": "/mendwell")");
  auto* alice = world_.AddPlayer("alice");
  world_.Aim(alice, world_.AddContainer("box"));

  // The chat command: every time.
  EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  EXPECT_TRUE(host_.Registry().Chat(alice, "/mendwell"));
  Lines expected = {enabled_as_string, enabled_as_string};
  EXPECT_EQ(PluginLogAt(kError), expected);
  EXPECT_TRUE(alice->Replies.empty());

  // The timer: once per distinct text, and again once a sweep has succeeded.
  const auto sweep_failed = [](const char* value) {
    return std::string(
               "Repair sweep failed: \"Mendwell\" -> \"Enabled\" must be true or false, not ") +
           value;
  };
  const struct {
    const char* settings;
    int seconds;
    const char* logged_value;  // null: nothing new is logged
  } steps[] = {
      {nullptr, 3, "the string \"true\""},
      {R"("Enabled": 1, "ChatCommand": "/mendwell")", 2, "the number 1"},
      {R"("Enabled": "true", "ChatCommand": "/mendwell")", 2, "the string \"true\""},
      {R"("Enabled": true, "ChatCommand": "/mendwell")", 1, nullptr},
      {R"("Enabled": "true", "ChatCommand": "/mendwell")", 2, "the string \"true\""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.settings ? step.settings : "as loaded");
    if (step.settings != nullptr) set_settings(step.settings);
    host_.Timer().Advance(step.seconds);
    if (step.logged_value != nullptr) expected.push_back(sweep_failed(step.logged_value));
    EXPECT_EQ(PluginLogAt(kError), expected);
  }
  EXPECT_EQ(PluginLogAt(kInfo), Lines{RestoredLine(0)}) << "the server went on";
}

TEST_F(LifecycleTest, AFailedRestoreIsLoggedAndTheTimerGoesOn) {
  host_.Members().Hide("UGameplayStatics.GetAllActorsOfClass");
  Load();
  host_.Timer().Advance(3);
  EXPECT_EQ(PluginLogAt(kError),
            Lines{"Restore failed: Game member not found: UGameplayStatics.GetAllActorsOfClass"});
  EXPECT_TRUE(PluginLogAt(kInfo).empty());
  EXPECT_EQ(Registrations(), RegisteredAfterLoad());
}

}  // namespace
}  // namespace mendwell::testing
