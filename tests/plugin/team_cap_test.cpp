// "MaxBoxesPerTeam": how many boxes one team may have switched on, and who is held to it.
#include <string>
#include <vector>

#include "config/config.h"
#include "fixture.h"
#include "host/game.h"
#include "marking/restore.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"
#include "repair/sweep.h"
#include "test_support/scratch.h"

namespace mendwell::testing {
namespace {

// Switches boxes on for different teams until the cap is reached and checks who is refused, what a
// refusal leaves alone and what it says and logs. The fixture writes a config with a cap of 2
// before the plugin loads and adds one player in team 7 and one in team 3. A second part changes
// boxes in ways that may bypass the chat command, such as destroying them or moving them to
// another team, and compares the cap's answer with a count made anew from the tracked list. The
// last part varies the configured message and reads the reply made from it.
constexpr const char* kRefused = "At most 2 boxes per tribe";

// The sample config with these settings and the cap's message.
std::string CappedConfig(std::string_view settings,
                         std::string_view message = R"("At most {} boxes per tribe")") {
  // Adds the message by replacing the "NotYourBox" entry with itself and a second key, so it
  // depends on the sample config holding exactly that text. `message` is pasted in as a JSON value
  // and must bring its own quotes.
  return Replaced(
      ConfigWithSettings(settings), R"("NotYourBox": "Not your box")",
      std::string(R"("NotYourBox": "Not your box", "TooManyBoxes": )") + std::string(message));
}

// Members for the settings object without its braces, the cap last and with no comma after it.
// "LogSwitches" is on because the tests read the refusal's log line as well as the reply.
std::string CapSettings(int cap) {
  return R"("Enabled": true, "ChatCommand": "/mendwell", "LogSwitches": true, )"
         R"("MaxBoxesPerTeam": )" +
         std::to_string(cap);
}

class TeamCapTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    WriteConfig(CappedConfig(CapSettings(2)));
    Load();
    alice_ = Player("alice", 7);
    carol_ = Player("carol", 3);
  }

  // The id serves as the character's name too, so log lines can be matched by the same word.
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

  // Gives the last of all replies the player has had, and "(none)" only when there has been none.
  std::string Toggle(AShooterPlayerController* player, AActor* box) {
    world_.Aim(player, box);
    EXPECT_TRUE(host_.Registry().Chat(player, "/mendwell"));
    return player->Replies.empty() ? "(none)" : player->Replies.back().text;
  }

  // Goes through the console command, as a running server would. The check on IsEnabled stops a
  // test whose config text was not taken as an enabled one.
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
  // Forgets the calls of the two switches above, so the count of 0 below speaks for the refused
  // one.
  world_.ClearCalls();
  // Alice's box and bob's both count for team 7: two on and this one make 3, which is over 2.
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
  EXPECT_EQ(Toggle(bob, a), "Automatic repair is OFF") << "switching off is never capped";
  // Bob's switch-off freed a place: one box is left on, and this one makes 2, which the cap still
  // allows.
  EXPECT_EQ(Toggle(alice_, c), "Automatic repair is ON");
}

// Without "OwnerOnly" anyone switches any box; it still counts for the team it belongs to.
TEST_F(TeamCapTest, ABoxCountsForItsOwnTeamWhoeverSwitchedIt) {
  // Carol is in team 3, but the box is team 7's, so it takes one of team 7's two places and none
  // of her own team's.
  EXPECT_EQ(Toggle(carol_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(carol_, Box("b", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(carol_, Box("mine", 3)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("c", 7)), kRefused);
  // Refused although carol's own team has just one box on: the cap looked at is that of the box's
  // team.
  EXPECT_EQ(Toggle(carol_, Box("e", 7)), kRefused);
  EXPECT_EQ(Toggle(alice_, Box("f", 3)), "Automatic repair is ON") << "team 3 has one";
}

TEST_F(TeamCapTest, ABoxListedTwiceCountsOnce) {
  auto* a = Box("a", 7);
  EXPECT_EQ(Toggle(alice_, a), "Automatic repair is ON");
  // The list now holds `a` twice. Counted by entries, team 7 would be full and `b` refused;
  // counted by boxes it has one, and `b` is the second.
  Track(a);  // as the startup restore does for a box switched on before it ran
  auto* b = Box("b", 7);
  EXPECT_EQ(Toggle(alice_, b), "Automatic repair is ON");
  EXPECT_EQ(TrackedContainers().Num(), 3);

  // Listed, but its mark gone: switching it on again adds no box.
  world_.Rename(b, "Chest");
  // A box being switched on is left out of the count: `a` alone plus `b` makes 2. Were `b` counted
  // as well, 2 + 1 would pass the cap and it would be refused.
  EXPECT_EQ(Toggle(alice_, b), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("c", 7)), kRefused);
}

TEST_F(TeamCapTest, ALowerCapAfterAReloadSwitchesNothingOffAndRefusesNewSwitches) {
  // The fixture's cap of 2 would refuse the third box.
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
  // The reply is the configured text with the number put in, so it says "1 boxes"; the log line is
  // the plugin's own and uses the singular.
  EXPECT_EQ(Toggle(alice_, d), "At most 1 boxes per tribe");
  EXPECT_EQ(PluginLogAt(standin::kLogInfo).back(),
            "\"alice\" (team 7) was refused switching automatic repair ON for \"d\": team 7 has "
            "its cap of 1 box");
  // Switching off works above the cap too, and is how a team gets back under it: three boxes
  // become two, still more than 1, so `d` stays refused.
  EXPECT_EQ(Toggle(alice_, boxes[0]), "Automatic repair is OFF");
  EXPECT_EQ(Toggle(alice_, d), "At most 1 boxes per tribe") << "two are still on";
}

TEST_F(TeamCapTest, AnAdminIsNotCapped) {
  auto* admin = Player("admin", 7, /*admin=*/true);
  EXPECT_EQ(Toggle(alice_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("b", 7)), "Automatic repair is ON");
  // The third box for team 7 where the cap is 2. Only the player's being an admin lets it through.
  EXPECT_EQ(Toggle(admin, Box("c", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(admin, Box("d", 3)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("e", 7)), kRefused) << "the admin's boxes count for team 7";
}

// The count the cap rests on, made from scratch: every listed box of `team` still there, once,
// `self` left out.
int64_t CountedFromScratch(const FWeakObjectPtr& self, int32_t team) {
  // Names are not looked at: a box whose mark is gone counts as long as it is listed.
  std::vector<FWeakObjectPtr> boxes;
  for (const FWeakObjectPtr& entry : TrackedContainers()) {
    auto* container = reinterpret_cast<AActor*>(ContainerOf(entry));
    // The null check comes before the team is read, since the entry of a destroyed box stays
    // listed but leads to no container.
    if (!(entry == self) && container != nullptr && host::TargetingTeam(container) == team) {
      boxes.push_back(entry);
    }
  }
  // Entries of the same box fall together here, so one listed twice counts once.
  return static_cast<int64_t>(DistinctEntries(std::move(boxes)).size());
}

// Declared ahead because CapEvent's function takes the class, while the class needs CapEvent as
// its parameter type.
class CapCountTest;
// Something that happens to the boxes after SetUp. The lambdas below capture nothing, which lets
// them convert to a plain function pointer.
struct CapEvent {
  const char* name;
  void (*happen)(CapCountTest& test);
};
void PrintTo(const CapEvent& c, std::ostream* out) { *out << c.name; }

// What the cap keeps stays the count made from scratch whatever happens to the boxes.
class CapCountTest : public TeamCapTest, public ::testing::WithParamInterface<CapEvent> {
 public:
  // Leaves three boxes on for team 7 and one for team 3 before the event. The configured cap of
  // 100 keeps these switches from being refused; the caps under test are handed to WouldPassCap
  // directly.
  void SetUp() override {
    TeamCapTest::SetUp();
    Reload(CappedConfig(CapSettings(100)));
    for (const char* id : {"a1", "a2", "a3"}) a_.push_back(OnBox(id, 7));
    b1_ = OnBox("b1", 3);
  }

  // Alice switches on boxes of any team, as "OwnerOnly" is not set.
  APrimalStructureItemContainer* OnBox(const std::string& id, int32_t team) {
    auto* box = Box(id, team);
    EXPECT_EQ(Toggle(alice_, box), "Automatic repair is ON");
    return box;
  }
  void Console(const std::string& line) { ASSERT_TRUE(host_.Registry().Console(nullptr, line)); }
  // Runs a sweep at once instead of moving the timer on.
  void Sweep() { Sweeper().Run(); }
  void SwitchOffInChat(AActor* box) { EXPECT_EQ(Toggle(alice_, box), "Automatic repair is OFF"); }

  // The events are lambdas outside the class and cannot reach the protected world_, so it is
  // handed out here.
  standin::World& world() { return world_; }
  std::vector<APrimalStructureItemContainer*> a_;  // team 7's, switched on
  APrimalStructureItemContainer* b1_ = nullptr;    // team 3's
};

TEST_P(CapCountTest, TheCapCountsAsAFreshCountWould) {
  GetParam().happen(*this);
  // Asked for team 7 first: a box that left it is seen in its new team from then on.
  for (int32_t team : {7, 3, 5}) {
    // A box that was just added and never switched on, so it is not in the list and nothing is
    // left out for it.
    std::vector<FWeakObjectPtr> selves = {host::MakeWeak(Box("new" + std::to_string(team), team))};
    // A box that may be listed itself and must not count against itself. With no event team 7 has
    // three: the new box is refused at caps 1 to 3, a_[1] only at 1 and 2. Events that destroy,
    // rename or move one of team 7's boxes take a_[0], so a_[1] stays usable.
    if (team == 7) selves.push_back(host::MakeWeak(a_[1]));
    for (const FWeakObjectPtr& self : selves) {
      // Four boxes, the fixture's three and one brought by an event, are refused at caps 1 to 4
      // and pass at 5, so the range reaches both sides of the limit. Team 5 has none and passes at
      // 1.
      for (int64_t cap = 1; cap <= 5; ++cap) {
        SCOPED_TRACE("team " + std::to_string(team) + ", cap " + std::to_string(cap));
        const bool refused = CountedFromScratch(self, team) + 1 > cap;
        EXPECT_EQ(TrackedContainers().WouldPassCap(self, team, cap), refused);
      }
    }
  }
}

// Destroying and renaming come once alone and once followed by a sweep, since the list can differ
// before and after it. The team changes write TargetingTeam directly, so no call tells the plugin
// of them.
INSTANTIATE_TEST_SUITE_P(
    Events, CapCountTest,
    ::testing::Values(
        CapEvent{"Nothing", [](CapCountTest&) {}},
        CapEvent{"Destroyed", [](CapCountTest& test) { test.world().Destroy(test.a_[0]); }},
        CapEvent{"DestroyedAndSwept",
                 [](CapCountTest& test) {
                   test.world().Destroy(test.a_[0]);
                   test.Sweep();
                 }},
        CapEvent{"RenamedAway",
                 [](CapCountTest& test) { test.world().Rename(test.a_[0], "Chest"); }},
        CapEvent{"RenamedAwayAndSwept",
                 [](CapCountTest& test) {
                   test.world().Rename(test.a_[0], "Chest");
                   test.Sweep();
                 }},
        CapEvent{"SwitchedOffInChat", [](CapCountTest& test) { test.SwitchOffInChat(test.a_[0]); }},
        CapEvent{"OffForItsTeam", [](CapCountTest& test) { test.Console("Mendwell.Off 7"); }},
        CapEvent{"OffForAnotherTeam", [](CapCountTest& test) { test.Console("Mendwell.Off 3"); }},
        CapEvent{"OffAll", [](CapCountTest& test) { test.Console("Mendwell.Off all"); }},
        CapEvent{"ChangesTeam", [](CapCountTest& test) { test.a_[0]->TargetingTeam = 3; }},
        CapEvent{"ChangesTeamAndOffReadsIt",
                 [](CapCountTest& test) {
                   test.b1_->TargetingTeam = 7;
                   // No box belongs to team 5, so nothing is switched off; the command comes after
                   // the move to have the plugin go over the boxes in between.
                   test.Console("Mendwell.Off 5");
                 }},
        CapEvent{"ListedTwice", [](CapCountTest& test) { Track(test.a_[0]); }},
        CapEvent{"FoundByTheRestore",
                 [](CapCountTest& test) {
                   // Added with the mark already in the name and never toggled, so the restore is
                   // what has to find them.
                   test.world().AddContainer("r7", {.desc = "Chest - Mendwell: ON", .team = 7});
                   test.world().AddContainer("r3", {.desc = "Chest - Mendwell: ON", .team = 3});
                   RestoreTrackedContainers();
                 }},
        CapEvent{"FoundByTheRestoreThenGone",
                 [](CapCountTest& test) {
                   auto* r7 =
                       test.world().AddContainer("r7", {.desc = "Chest - Mendwell: ON", .team = 7});
                   RestoreTrackedContainers();
                   // Gone after the restore and with no sweep since, so a dead entry may still be
                   // in the list.
                   test.world().Destroy(r7);
                 }}),
    [](const ::testing::TestParamInfo<CapEvent>& param_info) {
      return std::string(param_info.param.name);
    });

// A configured text for the cap and the reply it must give at a cap of 1.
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
  // With a null message the config has no "TooManyBoxes" key at all, and the reply falls back to
  // "No message".
  Reload(GetParam().message ? CappedConfig(settings, GetParam().message)
                            : ConfigWithSettings(settings));
  EXPECT_EQ(Toggle(alice_, Box("a", 7)), "Automatic repair is ON");
  EXPECT_EQ(Toggle(alice_, Box("b", 7)), GetParam().reply);
  EXPECT_EQ(TrackedContainers().Num(), 1);
}

// Messages follow the std::format rules. "{{{}}} {{}}" gives "{1} {}", as doubled braces stand for
// single ones. "{:*^+5d}" makes "+1" and centres it in five places, the odd star on the right:
// "*+1**". "{} of {}" wants two arguments where there is one, and "Cap {" never closes its brace,
// so both are sent unchanged.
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
