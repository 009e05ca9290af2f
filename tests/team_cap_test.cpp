// "MaxBoxesPerTeam": how many boxes one team may have switched on, and who is held to it.
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "test_support/scratch.h"

namespace mendwell::testing {
namespace {

// The sample message with 2 filled in, so it fits the cap that SetUp writes; a test that reloads
// another cap spells out its own reply.
constexpr const char* kRefused = "At most 2 boxes per tribe";

// The sample config with these settings and the cap's message.
std::string CappedConfig(std::string_view settings,
                         std::string_view message = R"("At most {} boxes per tribe")") {
  // The new entry goes in right after "NotYourBox", in the same object. The message is pasted as
  // raw JSON, so its own quotes have to be part of it.
  return Replaced(
      ConfigWithSettings(settings), R"("NotYourBox": "Not your box")",
      std::string(R"("NotYourBox": "Not your box", "TooManyBoxes": )") + std::string(message));
}

std::string CapSettings(int cap) {
  return R"("Enabled": true, "ChatCommand": "/mendwell", "LogSwitches": true, )"
         R"("MaxBoxesPerTeam": )" +
         std::to_string(cap);
}

// Each test starts with the plugin loaded under a cap of 2, alice on team 7 and carol on team 3.
class TeamCapTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    WriteConfig(CappedConfig(CapSettings(2)));
    Load();
    alice_ = Player("alice", 7);
    carol_ = Player("carol", 3);
  }

  // The id doubles as the player's name, which is what the log lines quote.
  AShooterPlayerController* Player(const std::string& id, int32_t team, bool admin = false) {
    auto* player = world_.AddPlayer(id);
    world_.SetTeam(player, team);
    world_.SetAdmin(player, admin);
    world_.SetPlayerName(player, id);
    return player;
  }

  APrimalStructureItemContainer* Box(const std::string& id, int32_t team) {
    return world_.AddContainer(id, {.desc = "Chest", .box = id, .team = team});
  }

  // The result is the last reply the player holds, so "(none)" shows only for a player with no
  // reply at all. A switch that answered nothing would return the answer to the one before it.
  std::string Toggle(AShooterPlayerController* player, AActor* box) {
    world_.Aim(player, box);
    // Once its clock is above zero, the host drops a second line of the same player within a
    // second. No test here advances the clock, so alice can switch several boxes in a row.
    EXPECT_TRUE(host_.Registry().Chat(player, "/mendwell"));
    return player->Replies.empty() ? "(none)" : player->Replies.back().text;
  }

  // A failed ASSERT_TRUE leaves only this helper; the test that called it goes on.
  void Reload(const std::string& text) {
    WriteConfig(text);
    ASSERT_TRUE(host_.Registry().Console(nullptr, "Mendwell.Reload"));
    ASSERT_TRUE(IsEnabled());
  }

  AShooterPlayerController* alice_ = nullptr;
  AShooterPlayerController* carol_ = nullptr;
};

TEST_F(TeamCapTest, TheSwitchThatWouldPassTheCapIsRefusedAndChangesNothing) {
  auto* a = Box("a", 7);
  auto* b = Box("b", 7);
  auto* c = Box("c", 7);
  auto* bob = Player("bob", 7);
  EXPECT_EQ(Toggle(alice_, a), "Automatic repair is ON");
  EXPECT_EQ(Toggle(bob, b), "Automatic repair is ON");
  // Forgets the calls made so far, so the count of zero below speaks of the refused switch alone.
  world_.ClearCalls();
  EXPECT_EQ(Toggle(alice_, c), kRefused);
  EXPECT_EQ(world_.DescriptiveName(c), "Chest");
  EXPECT_EQ(world_.BoxName(c), "c");
  EXPECT_EQ(world_.Calls("c", "APrimalStructureItemContainer.NetUpdateBoxName"), 0);
  EXPECT_EQ(TrackedContainers().Num(), 2);
  ASSERT_FALSE(PluginLogAt(standin::kLogInfo).empty());
  EXPECT_EQ(
      PluginLogAt(standin::kLogInfo).back(),
      "\"alice\" (team 7) was refused switching automatic repair ON for \"c\": team 7 has its "
      "cap of 2 boxes");

  EXPECT_EQ(Toggle(carol_, Box("d", 3)), "Automatic repair is ON") << "another team's own cap";
  // With a off, b is the one box of team 7, so the c refused above now fits as the second.
  EXPECT_EQ(Toggle(bob, a), "Automatic repair is OFF") << "switching off is never capped";
  EXPECT_EQ(Toggle(alice_, c), "Automatic repair is ON");
}

// Without "OwnerOnly" anyone switches any box; it still counts for the team it belongs to.
TEST_F(TeamCapTest, ABoxCountsForItsOwnTeamWhoeverSwitchedIt) {
  EXPECT_EQ(Toggle(carol_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(carol_, Box("b", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(carol_, Box("mine", 3)), "Automatic repair is ON");
  // The boxes a and b fill team 7 although carol of team 3 switched both. Alice has switched
  // nothing yet and is refused all the same.
  EXPECT_EQ(Toggle(alice_, Box("c", 7)), kRefused);
  EXPECT_EQ(Toggle(carol_, Box("e", 7)), kRefused);
  EXPECT_EQ(Toggle(alice_, Box("f", 3)), "Automatic repair is ON") << "team 3 has one";
}

TEST_F(TeamCapTest, ABoxListedTwiceCountsOnce) {
  auto* a = Box("a", 7);
  EXPECT_EQ(Toggle(alice_, a), "Automatic repair is ON");
  Track(a);  // as the startup restore does for a box switched on before it ran
  auto* b = Box("b", 7);
  EXPECT_EQ(Toggle(alice_, b), "Automatic repair is ON");
  // Three entries for two boxes, a twice and b once. A cap that counted entries would have found
  // two before b and refused it.
  EXPECT_EQ(TrackedContainers().Num(), 3);

  // Listed, but its mark gone: switching it on again adds no box.
  world_.Rename(b, "Chest");
  EXPECT_EQ(Toggle(alice_, b), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("c", 7)), kRefused);
}

TEST_F(TeamCapTest, ALowerCapAfterAReloadSwitchesNothingOffAndRefusesNewSwitches) {
  // Without this the third box below would be refused under the cap of 2 from SetUp.
  Reload(CappedConfig(CapSettings(3)));
  std::vector<APrimalStructureItemContainer*> boxes;
  for (const char* id : {"a", "b", "c"}) {
    boxes.push_back(Box(id, 7));
    ASSERT_EQ(Toggle(alice_, boxes.back()), "Automatic repair is ON");
  }
  Reload(CappedConfig(CapSettings(1)));
  EXPECT_EQ(TrackedContainers().Num(), 3);
  for (auto* box : boxes) EXPECT_EQ(world_.DescriptiveName(box), "Chest - Mendwell: ON");

  auto* d = Box("d", 7);
  EXPECT_EQ(Toggle(alice_, d), "At most 1 boxes per tribe");
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "\"alice\" (team 7) was refused switching automatic repair ON for \"d\": team 7 has "
            "its cap of 1 box");
  // Three boxes less one leaves two, still not below the cap of 1.
  EXPECT_EQ(Toggle(alice_, boxes[0]), "Automatic repair is OFF");
  EXPECT_EQ(Toggle(alice_, d), "At most 1 boxes per tribe") << "two are still on";
}

TEST_F(TeamCapTest, AnAdminIsNotCapped) {
  auto* admin = Player("admin", 7, /*admin=*/true);
  EXPECT_EQ(Toggle(alice_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("b", 7)), "Automatic repair is ON");
  // The third box of team 7, one past the cap, let through because an admin switches it.
  EXPECT_EQ(Toggle(admin, Box("c", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(admin, Box("d", 3)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("e", 7)), kRefused) << "the admin's boxes count for team 7";
}

struct CapMessage {
  const char* name;
  const char* message;  // the JSON value, or null for none
  const char* reply;
};
void PrintTo(const CapMessage& c, std::ostream* out) { *out << c.name; }

class CapMessageTest : public TeamCapTest, public ::testing::WithParamInterface<CapMessage> {};

// The cap is the text's one argument; a text that is no such format goes out as it stands.
TEST_P(CapMessageTest, TheReplyGivesTheCap) {
  const std::string settings = CapSettings(1);
  // A null message takes the sample config with no "TooManyBoxes" entry, which players read as "No
  // message".
  Reload(GetParam().message ? CappedConfig(settings, GetParam().message)
                            : ConfigWithSettings(settings));
  EXPECT_EQ(Toggle(alice_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("b", 7)), GetParam().reply);
  EXPECT_EQ(TrackedContainers().Num(), 1);
}

// In "{{{}}} {{}}" an escaped brace stands on each side of the field, then comes an escaped pair:
// "{1} {}". "{:*^+5d}" centres the two characters "+1" in five, with the odd star on the right:
// "*+1**". "{} of {}" asks for a second argument that is not there, so it goes out unformatted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapMessageTest,
    ::testing::Values(CapMessage{"TheCap", R"("Only {} box per tribe")", "Only 1 box per tribe"},
                      CapMessage{"DoubledBraces", R"("{{{}}} {{}}")", "{1} {}"},
                      CapMessage{"Padded", R"("[{:>3}]")", "[  1]"},
                      CapMessage{"NoField", R"("Too many boxes")", "Too many boxes"},
                      CapMessage{"TwoFields", R"("{} of {}")", "{} of {}"},
                      CapMessage{"AtItsWidest", R"("[{:>20}]")", "[                   1]"},
                      CapMessage{"FilledAndSigned", R"("{:*^+5d}")", "*+1**"},
                      CapMessage{"AStrayBrace", R"("Cap {")", "Cap {"},
                      CapMessage{"Missing", nullptr, "No message"}),
    [](const ::testing::TestParamInfo<CapMessage>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace mendwell::testing
