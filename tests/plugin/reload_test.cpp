// The command "Mendwell.Reload": replies and colours, log lines, and what a reload changes.
#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr int kError = standin::kLogError;

// "text (R, G, B, A)", with " bold" when it is; the channels exact enough to tell 1 from nearly 1.
Lines Sent(const AShooterPlayerController* player) {
  Lines sent;
  for (const auto& message : player->ServerMessages) {
    // Nine significant digits are enough to tell any two floats apart, so 0.99999994 does not
    // print as 1, while an exact channel stays short, as in "(0, 1, 0, 1)". At its longest the
    // text is four numbers of about 16 characters plus punctuation, which fits the 96 bytes.
    char color[96];
    std::snprintf(color, sizeof color, " (%.9g, %.9g, %.9g, %.9g)", message.color.R,
                  message.color.G, message.color.B, message.color.A);
    sent.push_back(message.text + color + (message.bold ? " bold" : ""));
  }
  return sent;
}

class ReloadTest : public PluginTest {
 protected:
  // The order matters: loading registers the handlers and the restore logs a line of its own, so
  // calls and log are cleared last. What a test then finds there comes from its own steps.
  void SetUp() override {
    PluginTest::SetUp();
    Load();
    alice_ = world_.AddPlayer("alice");
    world_.SetAdmin(alice_, true);
    host_.Timer().Advance(1);  // past the startup restore
    host_.Registry().ClearCalls();
    host_.Log().Clear();
  }

  AShooterPlayerController* alice_ = nullptr;
};

// The server's own console has nobody to answer: its answer is the log's.
TEST_F(ReloadTest, AValidFileAnswersInGreenOrInTheLogForTheServersConsole) {
  const struct {
    const char* line;
    bool as_alice;
  } runs[] = {
      {"Mendwell.Reload", true},
      {"Mendwell.Reload now, please", true},  // the words after the command are not read
      {"Mendwell.Reload", false},
  };
  // A new number for each run, 1 to 3, so that a reload which left the old configuration in place
  // would show as the version of the run before.
  int version = 0;
  Lines expected;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.line);
    ++version;
    WriteConfig(ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "Version": )" +
                                   std::to_string(version)));
    EXPECT_TRUE(host_.Registry().Console(run.as_alice ? alice_ : nullptr, run.line));
    EXPECT_EQ(PluginConfig()["Mendwell"]["Version"], version);
    // Alice's messages are not cleared between runs, so the list grows to two and must stay at two
    // after the console's run: that one sends her nothing.
    if (run.as_alice) expected.push_back("Reloaded config (0, 1, 0, 1)");
    EXPECT_EQ(Sent(alice_), expected);
  }
  // One line for three runs: a success is logged for the console's reload alone, and a player's
  // reload adds nothing at any level.
  EXPECT_EQ(PluginLogAt(standin::kLogInfo), Lines{"Reloaded config"});
  EXPECT_EQ(PluginLog().size(), 1u);
  EXPECT_TRUE(HostCalls().empty()) << "a reload registers nothing again";
  EXPECT_TRUE(alice_->Replies.empty());
}

TEST_F(ReloadTest, AFailureAnswersInRedLogsTheTextAndKeepsTheConfig) {
  // The 15 characters up to the key's opening quote and a million b's put the control character at
  // column 1000016. The quoted token is cut at 200 characters, its opening quote included, which
  // leaves 199 b's. The cases below keep a pointer into this string, so it has to outlive them.
  const std::string long_text = "{\"Mendwell\": {\"" + std::string(1000000, 'b') + "\x01\"}}";
  const std::string not_json = "ArkApi/Plugins/Mendwell/config.json is not valid JSON";
  const std::string check = " (mendwell-check-config on the file says what to change)";
  // Each answer carries every letter of what the log says.
  const struct {
    const char* name;
    const char* text;    // null: no file
    std::string logged;  // empty: the config check's refusal of `text`
  } cases[] = {
      {"no file", nullptr, "Can't open config.json"},
      {"a trailing comma", R"({"Mendwell": {"Enabled": false,}})",
       not_json +
           " at line 1, column 32: syntax error while parsing object key - unexpected "
           "'}'; expected string literal" +
           check},
      {"an error inside Messages after a new Mendwell",
       R"({"Mendwell": {"Enabled": false, "ChatCommand": "/x"}, "Messages": {"Sender": "X",}})",
       not_json +
           " at line 1, column 82: syntax error while parsing object key - unexpected "
           "'}'; expected string literal" +
           check},
      {"letters beyond ASCII quoted", "{\"Mendwell\": {\"Note\": \"caf\xC3\xA9 \xD0\x97\x01\"}}",
       not_json +
           " at line 1, column 32: syntax error while parsing value - invalid string: "
           "control character U+0001 (SOH) must be escaped to \\u0001; last read: "
           "'\"caf\xC3\xA9 \xD0\x97<U+0001>'" +
           check},
      {"a long key before the error", long_text.c_str(),
       not_json +
           " at line 1, column 1000016: syntax error while parsing object key - invalid "
           "string: control character U+0001 (SOH) must be escaped to \\u0001; last "
           "read: '\"" +
           std::string(199, 'b') + "...' (cut at 200 characters); expected string literal" + check},
      {"a number too large", R"({"Mendwell": {"Enabled": -1e400}})",
       not_json + ": number overflow parsing '-1e400'" + check},
      // Files that parse but cannot work are refused the same way.
      {"Enabled as a string",
       R"({"Mendwell": {"Enabled": "true", "ChatCommand": "/mendwell"}, "Messages": {}})", ""},
      {"enabled in lower case",
       R"({"Mendwell": {"enabled": true, "ChatCommand": "/mendwell"}, "Messages": {}})", ""},
      {"no Messages", R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"}})", ""},
      {"an array", "[]", ""},
      {"a non-ASCII value quoted",
       "{\"Mendwell\": {\"Enabled\": \"caf\xC3\xA9 \xE5\xAE\x9D \xF0\x9F\x98\x80\", "
       "\"ChatCommand\": \"/m\"}, \"Messages\": {}}",
       ""},
  };
  // Taken before the first failure and compared after each one, so a change left by any case also
  // shows in those after it.
  const nlohmann::json working = PluginConfig();
  // By value, because the expected text is filled in below for files that parse but are refused.
  // The case without a file has its text already, so Refusal is not called with null.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfigOrNone(c.text);
    if (c.logged.empty()) c.logged = Refusal(c.text);
    for (AShooterPlayerController* caller :
         {alice_, static_cast<AShooterPlayerController*>(nullptr)}) {
      alice_->ServerMessages.clear();
      host_.Log().Clear();
      EXPECT_TRUE(host_.Registry().Console(caller, "Mendwell.Reload"));
      // Unlike a success, a failure is logged whoever asked. Alice gets the text only when she is
      // the caller; for the console her list must stay empty.
      EXPECT_EQ(Sent(alice_), caller ? Lines{c.logged + " (1, 0, 0, 1)"} : Lines{});
      EXPECT_EQ(PluginLogAt(kError), Lines{c.logged});
      EXPECT_EQ(PluginLog().size(), 1u);
      EXPECT_EQ(PluginConfig(), working);
    }
    EXPECT_TRUE(host_.Rcon().Send("Mendwell.Reload", 4));
    EXPECT_EQ(host_.Rcon().Answers(), Lines{c.logged}) << "over RCON, the same words";
    // The plugin goes on with the configuration it had; alice's line a second after her last,
    // which the host would drop otherwise.
    alice_->Replies.clear();
    host_.Timer().Advance(1);
    EXPECT_TRUE(host_.Registry().Chat(alice_, "/mendwell"));
    ASSERT_EQ(alice_->Replies.size(), 1u);
    // One broken file sets Enabled to false, the command to "/x" and the sender to "X" before its
    // syntax error. Had any of that been taken over, this reply would be missing or come from
    // another sender.
    EXPECT_EQ(alice_->Replies[0].sender, "Mendwell");
    EXPECT_EQ(alice_->Replies[0].text, "Aim at a storage box");
  }
}

TEST_F(ReloadTest, APlayerWhoIsNotAnAdminIsRefusedAndNothingIsRead) {
  world_.SetAdmin(alice_, false);
  // The file on disk is valid and differs in Enabled, so reading it in spite of the refusal would
  // turn IsEnabled false.
  WriteConfig(ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell")"));
  EXPECT_TRUE(host_.Registry().Console(alice_, "Mendwell.Reload"));
  EXPECT_EQ(Sent(alice_), Lines{"Mendwell.Reload is for admins only (1, 0, 0, 1)"});
  EXPECT_TRUE(IsEnabled()) << "the file was not read";
  EXPECT_TRUE(PluginLog().empty());
}

// An RCON client takes packets of 4 KB: the answer to a file of a megabyte fits in one.
TEST_F(ReloadTest, AnRconAnswerToAFileThatDoesNotParseFitsOnePacket) {
  // Each text puts about a million characters into the one token the parser stops at: a string
  // value, a number and a key. An error that quoted the token whole would be as long as the file.
  for (const std::string& text : {"{\"Mendwell\": \"" + std::string(1000000, 'c') + "\x01\"}",
                                  "{\"Mendwell\": 1" + std::string(1000000, '2') + ".x}",
                                  "{\"" + std::string(1000000, 'k') + "\n\"}"}) {
    WriteConfig(text);
    host_.Log().Clear();
    EXPECT_TRUE(host_.Rcon().Send("Mendwell.Reload", 9));
    ASSERT_EQ(host_.Rcon().Answers().size(), 1u);
    // The failure message prints only the first 400 characters, so an uncut answer would not flood
    // the test's output.
    EXPECT_LT(host_.Rcon().Answers()[0].size(), 1000u) << host_.Rcon().Answers()[0].substr(0, 400);
    EXPECT_NE(host_.Rcon().Answers()[0].find("(cut at 200 characters)"), std::string::npos);
    ASSERT_EQ(PluginLogAt(kError).size(), 1u);
    EXPECT_EQ(PluginLogAt(kError)[0], host_.Rcon().Answers()[0]);
  }
}

// The box is switched on first, then the plugin is disabled by one reload and enabled by another.
// The tracked list has to survive both, as no second chat command switches the box on again.
TEST_F(ReloadTest, SwitchedOffByAReloadTheCommandAndTheSweepDoNothing) {
  constexpr const char* kRepair = "UPrimalInventoryComponent.ServerRepairItem";
  auto* box = world_.AddContainer("box", {.desc = "Chest"});
  // The worn sword gives a sweep something to repair, so a count of zero means that the sweep held
  // back, not that it found no work.
  world_.AddItem(box, "sword", {.durability = 10});
  world_.Aim(alice_, box);
  ASSERT_TRUE(host_.Registry().Chat(alice_, "/mendwell"));
  ASSERT_EQ(alice_->Replies.size(), 1u);
  // The chat command above may have made game calls of its own; the zero counts below are about
  // the time after the reload.
  world_.ClearCalls();

  WriteConfig(ConfigWithSettings(R"("Enabled": false, "ChatCommand": "/mendwell")"));
  EXPECT_TRUE(host_.Registry().Console(alice_, "Mendwell.Reload"));
  EXPECT_EQ(Sent(alice_), Lines{"Reloaded config (0, 1, 0, 1)"});

  host_.Timer().Advance(1);  // past the host's second between two lines of a player's
  // The command is still registered while disabled, so Chat returns true; that it did nothing
  // shows in the reply count, which stays at 1, and in the unchanged description.
  EXPECT_TRUE(host_.Registry().Chat(alice_, "/mendwell"));
  host_.Timer().Advance(3);
  EXPECT_EQ(alice_->Replies.size(), 1u);
  EXPECT_EQ(world_.DescriptiveName(box), "Chest - Mendwell: ON");
  // The handler stops before it even looks up the player's character.
  EXPECT_EQ(world_.Calls("alice", "AShooterPlayerController.GetPlayerCharacter"), 0);
  EXPECT_EQ(world_.Calls("box.inventory", kRepair), 0);
  EXPECT_TRUE(PluginLog().empty());

  // Switched on again, the same box is repaired at the next callback.
  WriteConfig(kConfig);
  EXPECT_TRUE(host_.Registry().Console(alice_, "Mendwell.Reload"));
  host_.Timer().Advance(1);
  // One second brings one sweep and so exactly one repair call, for a box still listed from before
  // the first reload.
  EXPECT_EQ(world_.Calls("box.inventory", kRepair), 1);
}

}  // namespace
}  // namespace mendwell::testing
