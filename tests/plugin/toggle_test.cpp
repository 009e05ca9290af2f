// The toggle chat command: what a player sees, and what it does to names and the tracked list.
#include <string>

#include "config/config.h"
#include "fixture.h"
#include "marking/tracked_containers.h"
#include "plugin/lifecycle.h"

namespace mendwell::testing {
namespace {

// Sends the chat command for a player aiming at something and checks the reply, the box's two
// names and the tracked list. AimAtBox adds a container and points the player at it, and Toggle
// types the command and returns its single reply, so a test sets up names, toggles and looks at
// what changed. The descriptive name decides the direction: with the marker in it the next toggle
// is OFF, without it ON, whatever the box name or the list says. Parameterised suites cover
// refused targets, unusual names and configured replies.
class ToggleTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    Load();
    alice_ = world_.AddPlayer("alice");
  }

  // The id is always "box", which is the one the call counts below ask for.
  APrimalStructureItemContainer* AimAtBox(const standin::ContainerSetup& setup) {
    auto* box = world_.AddContainer("box", setup);
    world_.Aim(alice_, box);
    return box;
  }

  // Types the command and returns the reply text, or "(none)".
  std::string Toggle(std::string_view line = "/mendwell") {
    // Replies pile up during a test, so the count taken before tells a new one from an old one; a
    // silent command gives "(none)" even after others were answered.
    const size_t before = alice_->Replies.size();
    EXPECT_TRUE(host_.Registry().Chat(alice_, line));
    if (alice_->Replies.size() == before) return "(none)";
    EXPECT_EQ(alice_->Replies.size(), before + 1) << "one reply per command";
    EXPECT_EQ(alice_->Replies.back().sender, "Mendwell");
    return alice_->Replies.back().text;
  }

  AShooterPlayerController* alice_ = nullptr;
};

TEST_F(ToggleTest, SwitchingOnMarksBothNamesAndTracksTheBox) {
  auto* box = AimAtBox({.desc = "Storage Box", .box = "Tools"});

  EXPECT_EQ(Toggle(), "Automatic repair is ON");
  // The two names carry different suffixes: " - Mendwell: ON" here and " Mendwell: ON", without
  // the dash, on the box name.
  EXPECT_EQ(world_.DescriptiveName(box), "Storage Box - Mendwell: ON");
  EXPECT_EQ(world_.BoxName(box), "Tools Mendwell: ON");
  ASSERT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), box);

  EXPECT_EQ(Toggle(), "Automatic repair is OFF");
  EXPECT_EQ(world_.DescriptiveName(box), "Storage Box");
  EXPECT_EQ(world_.BoxName(box), "Tools");
  EXPECT_EQ(TrackedContainers().Num(), 0);
  // One update for switching on and one for switching off.
  EXPECT_EQ(world_.Calls("box", "APrimalStructureItemContainer.NetUpdateBoxName"), 2);
}

// "OwnerOnly": the box's team and admins switch it; a stranger changes nothing.
TEST_F(ToggleTest, OwnerOnlyLetsTheBoxsTeamAndAnAdminSwitchItAndNoOneElse) {
  WriteConfig(
      ConfigWithSettings(R"("Enabled": true, "ChatCommand": "/mendwell", "OwnerOnly": true)"));
  ReadConfig();
  auto* box = AimAtBox({.desc = "Chest", .box = "Tools", .team = 7});
  // The cases share one box and build on each other, so their order matters: the stranger finds it
  // off, the tribe mate switches it on, the admin off again, and the second stranger must leave it
  // off.
  const struct {
    const char* who;
    int32_t team;
    bool admin;
    const char* reply;
    const char* desc;  // after the toggle
  } cases[] = {
      {"a stranger", 3, false, "Not your box", "Chest"},
      {"a tribe mate", 7, false, "Automatic repair is ON", "Chest - Mendwell: ON"},
      {"an admin of another tribe", 3, true, "Automatic repair is OFF", "Chest"},
      {"a stranger again", 3, false, "Not your box", "Chest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    // Alice plays each role in turn by changing team and admin rights, which must therefore be
    // looked up at each command.
    world_.SetTeam(alice_, c.team);
    world_.SetAdmin(alice_, c.admin);
    EXPECT_EQ(Toggle(), c.reply);
    EXPECT_EQ(world_.DescriptiveName(box), c.desc);
  }
  EXPECT_EQ(world_.BoxName(box), "Tools");
  EXPECT_EQ(TrackedContainers().Num(), 0);
  // The tribe mate's switch and the admin's; the two refusals add none.
  EXPECT_EQ(world_.Calls("box", "APrimalStructureItemContainer.NetUpdateBoxName"), 2)
      << "a stranger's toggles change no name";
}

TEST_F(ToggleTest, WithoutOwnerOnlyAnyPlayerSwitchesAnyBox) {
  auto* box = AimAtBox({.desc = "Chest", .team = 7});
  world_.SetTeam(alice_, 3);
  EXPECT_EQ(Toggle(), "Automatic repair is ON");
  EXPECT_EQ(world_.DescriptiveName(box), "Chest - Mendwell: ON");
}

TEST_F(ToggleTest, AsksForTheAimedActorWithTheGamesArguments) {
  AimAtBox({});
  Toggle();
  const standin::AimQuery& query = world_.LastAimQuery();
  // One toggle asks once. The other arguments are checked one by one, the pointers being null.
  EXPECT_EQ(query.count, 1);
  EXPECT_EQ(query.channel, 6);
  EXPECT_EQ(query.hit_component, nullptr);
  EXPECT_EQ(query.max_distance, 0.0f);
  EXPECT_EQ(query.check_radius, 0.0f);
  EXPECT_EQ(query.hit_body_index, nullptr);
  EXPECT_EQ(query.out_hit, nullptr);
  EXPECT_FALSE(query.camera_location);
  EXPECT_FALSE(query.update_aimed_actors);
  EXPECT_FALSE(query.actor_location);
}

TEST_F(ToggleTest, WordsAfterTheCommandAndItsLetterCaseChangeNothing) {
  auto* box = AimAtBox({.desc = "Chest"});
  // The box is off, so even "off" switches it on: the direction comes from the box's state and not
  // from the words typed.
  EXPECT_EQ(Toggle("/mendwell off please"), "Automatic repair is ON");
  EXPECT_EQ(Toggle("/MENDWELL on"), "Automatic repair is OFF");
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
}

// A target that must be refused. `setup` matters only for "box" and "marked box"; the other
// targets ignore it.
struct Refusal {
  const char* name;
  const char* target;  // "nothing", "creature", "box", "marked box", "no character"
  standin::ContainerSetup setup;
  const char* reply;
};
// GoogleTest would print the bytes of the case, padding and all, which valgrind sees as unset.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class ToggleRefusalTest : public ToggleTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ToggleRefusalTest, RepliesAndChangesNothing) {
  const Refusal& c = GetParam();
  // Copied into a string so that the comparisons below compare text and not pointers.
  const std::string target = c.target;
  APrimalStructureItemContainer* box = nullptr;
  if (target == "creature") {
    world_.Aim(alice_, world_.AddCreature("dodo"));
  } else if (target == "box" || target == "marked box") {
    box = AimAtBox(c.setup);
    if (target == "marked box") host_.Timer().Advance(1);  // the restore tracks it
  } else if (target == "no character") {
    // Takes alice's place, because Toggle types the command for alice_.
    alice_ = world_.AddPlayer("bob", /*with_character=*/false);
  }
  const std::string desc_before = box ? world_.DescriptiveName(box) : "";
  // Taken after the restore has had its turn, so an entry it made belongs to the state that must
  // not change.
  const int32_t tracked_before = TrackedContainers().Num();

  EXPECT_EQ(Toggle(), c.reply);

  if (box != nullptr) {
    EXPECT_EQ(world_.DescriptiveName(box), desc_before);
    EXPECT_EQ(world_.Calls("box", "APrimalStructureItemContainer.NetUpdateBoxName"), 0);
  }
  EXPECT_EQ(TrackedContainers().Num(), tracked_before);
  if (target == "no character") {
    // Without a character the command answers before it asks what is aimed at, so no query was
    // recorded.
    EXPECT_EQ(world_.LastAimQuery().count, 0);
  }
}

// The marked case shows that a box already on is refused as well once remote repair is forbidden
// for it: a toggle does not switch it off, and both its mark and its entry in the list stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleRefusalTest,
    ::testing::Values(
        Refusal{"AimingAtNothing", "nothing", {}, "Aim at a storage box"},
        Refusal{"AimingAtACreature", "creature", {}, "Aim at a storage box"},
        Refusal{"PlayerWithoutCharacter", "no character", {}, "Aim at a storage box"},
        Refusal{"RemoteRepairForbidden",
                "box",
                {.desc = "Chest", .remote = false},
                "This box cannot repair items"},
        Refusal{"RemoteRepairForbiddenWhileMarked",
                "marked box",
                {.desc = "Chest - Mendwell: ON", .box = "B Mendwell: ON", .remote = false},
                "This box cannot repair items"},
        Refusal{"ContainerWithoutInventory",
                "box",
                {.desc = "Chest", .inventory = false},
                "This box cannot repair items"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ToggleTest, DisabledDoesNothingAndSaysNothing) {
  WriteConfig(R"({"Mendwell": {"Enabled": false, "ChatCommand": "/mendwell"}, "Messages": {}})");
  // The plugin was loaded enabled, so this also shows that a reload turns the command off while
  // the plugin runs.
  host_.Registry().Console(nullptr, "Mendwell.Reload");
  auto* box = AimAtBox({.desc = "Chest"});

  EXPECT_EQ(Toggle(), "(none)");
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
  EXPECT_EQ(TrackedContainers().Num(), 0);
  // A disabled plugin stops before it even asks for the player's character.
  EXPECT_EQ(world_.Calls("alice", "AShooterPlayerController.GetPlayerCharacter"), 0);
}

// Both names before and after one toggle, with the reply that tells which way it went.
struct NameCase {
  const char* name;
  const char* desc;
  const char* box;
  const char* desc_after;
  const char* box_after;
  const char* reply;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ToggleNamesTest : public ToggleTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ToggleNamesTest, EditsBothNames) {
  const NameCase& c = GetParam();
  auto* box = AimAtBox({.desc = c.desc, .box = c.box});
  EXPECT_EQ(Toggle(), c.reply);
  EXPECT_EQ(world_.DescriptiveName(box), c.desc_after);
  EXPECT_EQ(world_.BoxName(box), c.box_after);
}

// Switching off goes on until no marker is left. In "MendMendwell: ONwell: ON" taking out the
// inner marker joins the rest into a new "Mendwell: ON", which has to go too, leaving an empty
// name. In "X - - Mendwell: ONMendwell: ON" the bare marker goes, and the other takes one " - "
// with it, leaving "X -". A marker in mid-text leaves the spaces on both sides, hence the two in
// "Old  chest".
INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleNamesTest,
    ::testing::Values(NameCase{"EmptyNames", "", "", " - Mendwell: ON", " Mendwell: ON",
                               "Automatic repair is ON"},
                      NameCase{"EmptyBoxNameSwitchedOff", " - Mendwell: ON", " Mendwell: ON", "",
                               "", "Automatic repair is OFF"},
                      // The box name alone decides nothing: it is extended again.
                      NameCase{"BoxNameAlreadyMarked", "Chest", "B Mendwell: ON",
                               "Chest - Mendwell: ON", "B Mendwell: ON Mendwell: ON",
                               "Automatic repair is ON"},
                      NameCase{"BoxNameLostItsSuffix", "Chest - Mendwell: ON", "Renamed", "Chest",
                               "Renamed", "Automatic repair is OFF"},
                      // Found and removed with letter case ignored, in both names.
                      NameCase{"SuffixInOtherLetterCase", "Chest - MENDWELL: on", "B mendwell: ON",
                               "Chest", "B", "Automatic repair is OFF"},
                      NameCase{"SuffixesTwice", "A - Mendwell: ON - Mendwell: ON",
                               "B Mendwell: ON Mendwell: ON", "A", "B", "Automatic repair is OFF"},
                      // The marker anywhere is on, as the sweep and the restore read it; off
                      // takes out every marker and leaves what was written around it.
                      NameCase{"MarkerInsideTheText", "Old Mendwell: ON chest", "Tools",
                               "Old  chest", "Tools", "Automatic repair is OFF"},
                      NameCase{"MarkerAfterADoubledSeparator", "X - - Mendwell: ONMendwell: ON",
                               "B Mendwell: ONMendwell: ON", "X -", "B", "Automatic repair is OFF"},
                      NameCase{"MarkerJoinedWhenAnotherGoes", "MendMendwell: ONwell: ON",
                               "MendMENDWELL: ONwell: on", "", "", "Automatic repair is OFF"},
                      NameCase{"NonAsciiNamesCarriedOver", "Kiste für Werkzeug", "Schränkchen ✓",
                               "Kiste für Werkzeug - Mendwell: ON", "Schränkchen ✓ Mendwell: ON",
                               "Automatic repair is ON"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ToggleTest, ASuffixInOtherLetterCaseIsSwitchedOffForGood) {
  auto* box = AimAtBox({.desc = "Chest - mendwell: on"});
  // Listed by hand, as the box got its mark from its setup and not from a toggle.
  Track(box);
  EXPECT_EQ(Toggle(), "Automatic repair is OFF");
  EXPECT_EQ(TrackedContainers().Num(), 0);
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
  // Off means off: the next toggle switches it on again, and a restart finds nothing.
  EXPECT_EQ(Toggle(), "Automatic repair is ON");
}

TEST_F(ToggleTest, SwitchingOnAnAlreadyListedBoxListsItTwiceAndOneSwitchOffRemovesBoth) {
  auto* box = AimAtBox({.desc = "Chest"});
  Track(box);
  EXPECT_EQ(Toggle(), "Automatic repair is ON");
  // Switching on adds an entry without looking for an earlier one.
  EXPECT_EQ(TrackedContainers().Num(), 2);
  EXPECT_EQ(Toggle(), "Automatic repair is OFF");
  // Switching off takes out each entry of the box. One left over would keep it listed with its
  // mark gone.
  EXPECT_EQ(TrackedContainers().Num(), 0);
}

TEST_F(ToggleTest, SwitchingOffAnUnlistedMarkedBoxLeavesTheListAlone) {
  auto* other = world_.AddContainer("other", {.desc = "Other"});
  // Gives the list an entry that a removal for the other box could wrongly hit.
  Track(other);
  auto* box = AimAtBox({.desc = "Chest - Mendwell: ON", .box = "B Mendwell: ON"});
  EXPECT_EQ(Toggle(), "Automatic repair is OFF");
  EXPECT_EQ(world_.DescriptiveName(box), "Chest");
  ASSERT_EQ(TrackedContainers().Num(), 1);
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), other);
}

TEST_F(ToggleTest, ADestroyedBoxIsNoLongerAimedAt) {
  auto* box = AimAtBox({.desc = "Chest"});
  EXPECT_EQ(Toggle(), "Automatic repair is ON");
  world_.Destroy(box);
  EXPECT_EQ(Toggle(), "Aim at a storage box");
  // The entry is still in the list; it just no longer leads to a container, which is what code
  // walking the list has to expect.
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), nullptr);
}

TEST_F(ToggleTest, ABoxBeingDestroyedIsNoLongerAimedAtAndKeepsItsNames) {
  auto* box = AimAtBox({.desc = "Chest"});
  EXPECT_EQ(Toggle(), "Automatic repair is ON");
  // The object still exists here and its names can be read, unlike after Destroy, yet it counts as
  // gone both for aiming and for ContainerOf.
  world_.BeginDestroy(box);
  EXPECT_EQ(Toggle(), "Aim at a storage box");
  EXPECT_EQ(world_.DescriptiveName(box), "Chest - Mendwell: ON");
  EXPECT_EQ(ContainerOf(TrackedContainers()[0]), nullptr);
}

// A "Messages" object and the sender and text that the player must receive for switching on.
struct ReplyCase {
  const char* name;
  const char* messages;  // the "Messages" object
  const char* sender;
  const char* text;
};
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class ToggleReplyTest : public ToggleTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ToggleReplyTest, SendsTheConfiguredText) {
  const ReplyCase& c = GetParam();
  // Builds the whole config by hand, so that no message comes from the sample and a key left out
  // here is really absent.
  WriteConfig(std::string(R"({"Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"},)") +
              R"("Messages": )" + c.messages + "}");
  host_.Registry().Console(nullptr, "Mendwell.Reload");
  AimAtBox({});
  // Calls the host directly, as Toggle expects the sender to be "Mendwell" and these cases change
  // it.
  ASSERT_TRUE(host_.Registry().Chat(alice_, "/mendwell"));
  ASSERT_EQ(alice_->Replies.size(), 1u);
  EXPECT_EQ(alice_->Replies[0].sender, c.sender);
  EXPECT_EQ(alice_->Replies[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToggleReplyTest,
    ::testing::Values(ReplyCase{"MissingKeys", "{}", "No message", "No message"},
                      ReplyCase{"EmptyText", R"({"Sender": "S", "MendwellON": ""})", "S", ""},
                      ReplyCase{"DoubledBracesGiveSingleOnes",
                                R"({"Sender": "S", "MendwellON": "{{on}}"})", "S", "{on}"},
                      ReplyCase{"AnInvalidFormatIsSentAsItStands",
                                R"({"Sender": "S", "MendwellON": "box {} is {on"})", "S",
                                "box {} is {on"},
                      ReplyCase{"UnicodeText", R"({"Sender": "Répar", "MendwellON": "\u2713 an"})",
                                "Répar", "✓ an"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace mendwell::testing
