// The log line of each switch: who, their team, which box and which way, names kept as text.
#include <cstdint>
#include <string>
#include <vector>

#include <utf8/escape.h>
#include <utf8/utf8.h>

#include "config/config.h"
#include "fixture.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

// Switches boxes through the chat command and compares the plugin's log with the exact text
// expected for a switch, a refusal or an odd name. The fixture loads the plugin, steps past the
// startup work and clears the log, so the lines a test finds come from its own steps. Switches are
// not logged until a test writes a config that asks for it and reads it, which has to come before
// the toggles it wants to see. The parameterised part sends names full of braces, control and
// invisible characters down the same path.
constexpr std::string_view kLogging =
    R"("Enabled": true, "ChatCommand": "/mendwell", "LogSwitches": true)";

class SwitchLogTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Load();
    host_.Timer().Advance(1);  // past the startup restore and its line
    host_.Log().Clear();
    alice_ = world_.AddPlayer("alice");
    world_.SetTeam(alice_, 1000007);
    world_.SetPlayerName(alice_, "alice");
  }

  // A second after the last, as the host drops a player's line within a second of their last.
  void Toggle(AShooterPlayerController* player, AActor* box) {
    world_.Aim(player, box);
    host_.Timer().Advance(1);
    // A failed ASSERT leaves only this helper, so the calling test runs on and fails again on the
    // lines it misses.
    ASSERT_TRUE(host_.Registry().Chat(player, "/mendwell"));
  }

  AShooterPlayerController* alice_ = nullptr;
};

TEST_F(SwitchLogTest, EachSwitchNamesThePlayerTheirTeamTheBoxAndTheWayItWent) {
  auto* box = world_.AddContainer("box", {.desc = "Chest", .box = "Vault", .team = 1000007});
  Toggle(alice_, box);
  EXPECT_TRUE(PluginLog().empty()) << "no line without \"LogSwitches\"";

  WriteConfig(ConfigWithSettings(kLogging));
  ReadConfig();
  // The unlogged toggle above left the box on, so this one switches it off and the next one on
  // again: OFF comes first in the expected lines.
  Toggle(alice_, box);
  Toggle(alice_, box);
  EXPECT_EQ(PluginLogAt(standin::kLogInfo),
            (std::vector<std::string>{
                "\"alice\" (team 1000007) switched automatic repair OFF for \"Vault\"",
                "\"alice\" (team 1000007) switched automatic repair ON for \"Vault\""}))
      << "the box as players see it, without the marks";
  // Not limited to the info level, so an extra warning or error would show here; it also makes
  // sure back() below has an element.
  ASSERT_EQ(PluginLog().size(), 2u);
  // Searches the formatted line instead of comparing it whole, which leaves open what the logger
  // puts in front of the plugin's tag.
  EXPECT_NE(
      PluginLog().back().formatted.find(
          "[Mendwell][info] \"alice\" (team 1000007) switched automatic repair ON for \"Vault\""),
      std::string::npos)
      << PluginLog().back().formatted;
}

TEST_F(SwitchLogTest, ARefusedSwitchIsLoggedAndSaysWhy) {
  WriteConfig(ConfigWithSettings(
      R"("Enabled": true, "ChatCommand": "/mendwell", "LogSwitches": true, "OwnerOnly": true)"));
  ReadConfig();
  auto* box = world_.AddContainer("box", {.desc = "Chest", .box = "Vault", .team = 1000007});
  auto* bob = world_.AddPlayer("bob");
  world_.SetTeam(bob, 3);
  world_.SetPlayerName(bob, "bob");
  // The refusal names the way the switch would have gone. The box is off at bob's first try, so
  // that one says ON; alice then switches it on, and the same try says OFF.
  Toggle(bob, box);
  Toggle(alice_, box);
  Toggle(bob, box);
  EXPECT_EQ(PluginLogAt(standin::kLogInfo),
            (std::vector<std::string>{
                "\"bob\" (team 3) was refused switching automatic repair ON for \"Vault\": not "
                "their team's box",
                "\"alice\" (team 1000007) switched automatic repair ON for \"Vault\"",
                "\"bob\" (team 3) was refused switching automatic repair OFF for \"Vault\": not "
                "their team's box"}));
}

// The name's member is read by name like every other; a host that lacks it still switches.
TEST_F(SwitchLogTest, APlayerNameTheHostCannotFindStillSwitchesAndIsLoggedOnce) {
  WriteConfig(ConfigWithSettings(kLogging));
  ReadConfig();
  // Hidden after the plugin has loaded, so the lookup fails at the switch itself and not at
  // startup.
  host_.Members().Hide("AShooterPlayerController.GetPlayerCharacterName");
  auto* box = world_.AddContainer("box", {.desc = "Chest", .box = "Vault"});
  Toggle(alice_, box);
  Toggle(alice_, box);
  ASSERT_EQ(alice_->Replies.size(), 2u);
  EXPECT_EQ(alice_->Replies.back().text, "Automatic repair is OFF");
  // Two toggles needed the name, yet the list must equal a single entry: the missing member is
  // reported at the first lookup and not repeated.
  EXPECT_EQ(PluginLogAt(standin::kLogError),
            std::vector<std::string>{
                "Game member not found: AShooterPlayerController.GetPlayerCharacterName"});
  // The placeholder stands without quotes, while a real name is put in quotes, so a player who
  // calls himself "(name unknown)" still reads differently.
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "(name unknown) (team 1000007) switched automatic repair OFF for \"Vault\"");
  host_.Members().ShowAll();
}

// One case: the two names as the game would hold them and the whole message expected from them.
// `name` becomes part of the test's name.
struct OddName {
  const char* name;
  std::string player;
  std::string box;
  std::string line;
};
// Shows a failing case by its name; GoogleTest would otherwise print the bytes of the struct.
void PrintTo(const OddName& c, std::ostream* out) { *out << c.name; }

class SwitchLogNameTest : public SwitchLogTest, public ::testing::WithParamInterface<OddName> {};

// A name is text, never a format nor raw bytes: nothing in it may break the line or forge another.
TEST_P(SwitchLogNameTest, NamesPassAsEscapedText) {
  WriteConfig(ConfigWithSettings(kLogging));
  ReadConfig();
  world_.SetPlayerName(alice_, GetParam().player);
  Toggle(alice_, world_.AddContainer("box", {.box = GetParam().box}));
  // A line end inside a name must not make a second entry, so the count is part of the check, and
  // [0] below relies on it.
  ASSERT_EQ(PluginLog().size(), 1u);
  EXPECT_EQ(PluginLog()[0].message, GetParam().line);
  const std::string formatted = PluginLog()[0].formatted;
  const std::u16string units = utf8::ToUtf16<char16_t>(formatted);
  // The loop has no step of its own: NextCodePoint moves `at` past what it read, two units for a
  // surrogate pair and one otherwise.
  for (size_t at = 0; at < units.size();) {
    const char32_t code = utf8::NextCodePoint(std::u16string_view(units), at);
    // Looks at the finished line, prefix included, where `message` above was compared without it.
    EXPECT_FALSE(utf8::ShownEscaped(code))
        << "U+" << std::hex << static_cast<uint32_t>(code) << " raw in " << formatted;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchLogNameTest,
    ::testing::Values(
        OddName{"Braces", "{}{0}{:>9}", "{{Vault}} {",
                "\"{}{0}{:>9}\" (team 1000007) switched automatic repair ON for \"{{Vault}} {\""},
        OddName{"LogPatternFlags", "%v%n 100%", "%D",
                "\"%v%n 100%\" (team 1000007) switched automatic repair ON for \"%D\""},
        OddName{"ALineEndThatWouldForgeALine", "eve\n12/19/26 04:50 [Mendwell][info] bob", "a\r\nb",
                "\"eve\\u000A12/19/26 04:50 [Mendwell][info] bob\" (team 1000007) switched "
                "automatic repair ON for \"a\\u000D\\u000Ab\""},
        OddName{"TerminalEscapes", "\x1b[31mred\x1b[0m", "tab\there\x7f",
                "\"\\u001B[31mred\\u001B[0m\" (team 1000007) switched automatic repair ON for "
                "\"tab\\u0009here\\u007F\""},
        OddName{
            "C1Controls", "next\xC2\x85line", "csi\xC2\x9B",
            "\"next\\u0085line\" (team 1000007) switched automatic repair ON for \"csi\\u009B\""},
        OddName{"QuotesAndBackslashes", "\"bob\"", "say \"hi\" \\o/",
                "\"\\\"bob\\\"\" (team 1000007) switched automatic repair ON for \"say \\\"hi\\\" "
                "\\\\o/\""},
        OddName{"DirectionOverridesAndSeparators",
                "\xE2\x80\xAE"
                "evil"
                "\xE2\x80\xA8"
                "12/19/26 04:50 [Mendwell][info] bob",
                "a"
                "\xE2\x80\xA9"
                "b"
                "\xE2\x81\xA6"
                "c"
                "\xE2\x81\xA9"
                "\xD8\x9C"
                "d",
                "\"\\u202Eevil\\u202812/19/26 04:50 [Mendwell][info] bob\" (team 1000007) switched "
                "automatic repair ON for \"a\\u2029b\\u2066c\\u2069\\u061Cd\""},
        OddName{"InvisibleFormatCharacters",
                "al"
                "\xE2\x80\x8B"
                "ice"
                "\xEF\xBB\xBF"
                "\xC2\xAD",
                "tag"
                "\xF3\xA0\x81\x81"
                "\xE2\x80\x8D"
                "\xE3\x80\x80"
                "box",
                "\"al\\u200Bice\\uFEFF\\u00AD\" (team 1000007) switched automatic repair ON for "
                "\"tag\\uDB40\\uDC41\\u200D"
                "\xE3\x80\x80"
                "box\""},
        OddName{"BeyondAscii", "Zo\xC3\xAB \xF0\x9F\x9B\xA1", "\xE5\xAE\x9D\xE7\xAE\xB1",
                "\"Zo\xC3\xAB \xF0\x9F\x9B\xA1\" (team 1000007) switched automatic repair ON for "
                "\"\xE5\xAE\x9D\xE7\xAE\xB1\""}),
    [](const ::testing::TestParamInfo<OddName>& param_info) {
      // GoogleTest accepts only letters, digits and underscores here and wants each name once,
      // which the cases' `name` has to keep to.
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace mendwell::testing
