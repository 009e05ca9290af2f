// Every key of config.json the plugin knows, one row each: what the check, the typed reads and the
// operator's checker all read, so that a new setting or message is one row here.
#pragma once

#include <string_view>

namespace mendwell {

// What a player reads where a message is absent.
inline constexpr std::string_view kNoMessage = "No message";

// What a value must be; the kind decides the check, the typed read and the checker's own test.
enum class KeyKind {
  kSwitch,           // true or false; absent and optional, false
  kCommandName,      // a string: the chat command's name, checked as the host registers it;
                     // not empty, and without a space
  kPositiveNumber,   // any number above 0; absent and optional, none
  kWholeAtLeastOne,  // a whole number of at least 1; absent and optional, none
  kSenderName,       // a string sent as it is, the sender of every reply; absent, kNoMessage
  kText,             // a string with "{{" and "}}" for braces; absent, kNoMessage
  kCountText,        // a string with "{}" once for a number and "{{" "}}" for braces, each
                     // field a plain number of at most text::kWidestNumber characters;
                     // absent, kNoMessage
};

// Which of a switch's values, or a setting's presence, the checker tells the operator about.
enum class Noted { kNever, kWhenTrue, kWhenFalse, kWhenSet };

// The texts are fmt formats with named arguments: {key} is the key's path (KeyPath), {value} the
// value as the file writes it, {default} kNoMessage, {widest} text::kWidestNumber.
struct KnownKey {
  std::string_view section;  // "Mendwell" (the settings) or "Messages" (the texts for players)
  std::string_view name;
  KeyKind kind;
  bool required;
  // The refusal's words after "is missing": why a required key must be there, or what an optional
  // one written in another letter case would quietly lose.
  std::string_view absent;
  // The refusal's words for a value of the wrong kind, after "must be".
  std::string_view expected;
  // The refusal's words for a value of the right kind that still cannot work, after "cannot be
  // <the value>:": the rule of its kind (see KeyKind). Empty: every value of the kind works.
  std::string_view refused = {};
  // A message the plugin sends only with this setting in force (a switch true, anything else
  // present); empty: always sent.
  std::string_view sent_with = {};
  // The checker's note about a value as `noted` says; for a message, what players see when it is
  // absent, and when it is empty.
  std::string_view note = {};
  Noted noted = Noted::kNever;
  std::string_view unset = {};
  std::string_view empty = {};
  // Below this the checker warns, in `advice`; 0: it never does.
  double advised_least = 0;
  std::string_view advice = {};
};

inline constexpr std::string_view kSettingsSection = "Mendwell";
inline constexpr std::string_view kMessagesSection = "Messages";

// The two sections at the top of the file, and why each must be there.
struct KnownSection {
  std::string_view name;
  std::string_view absent;
};
inline constexpr KnownSection kSections[] = {
    {kSettingsSection, "it must be an object with \"Enabled\" and \"ChatCommand\""},
    {kMessagesSection, "it must be an object with the texts for players"},
};

namespace keys {

// An optional switch's row: off when absent, noted when on.
constexpr KnownKey OptionalSwitch(std::string_view name, std::string_view absent,
                                  std::string_view note) {
  return {.section = kSettingsSection,
          .name = name,
          .kind = KeyKind::kSwitch,
          .required = false,
          .absent = absent,
          .expected = "true or false",
          .note = note,
          .noted = Noted::kWhenTrue};
}

// A message's row: a string the plugin sends, kNoMessage when it is absent. `sent_with` names a
// setting's row.
constexpr KnownKey Message(std::string_view name, KeyKind kind = KeyKind::kText,
                           std::string_view sent_with = {}) {
  return {.section = kMessagesSection,
          .name = name,
          .kind = kind,
          .required = false,
          .absent = "players would read \"{default}\" instead",
          .expected = "a string",
          .refused = kind == KeyKind::kCountText
                         ? "the number may only be written plainly, \"{{}}\" or \"{{:d}}\", and "
                           "at most {widest} characters wide, \"{{:>{widest}}}\": a wider field "
                           "could make a reply of gigabytes, and another form (a precision, a "
                           "width from an argument, \"{{:c}}\", \"{{:x}}\") a text players cannot "
                           "read"
                         : std::string_view(),
          .sent_with = sent_with,
          .unset = "players read \"{default}\" instead",
          .empty = "the player gets a reply with no text"};
}

}  // namespace keys

// Every known key, in the order the check tells its problems: a key is known exactly when it is
// a row here, and the code reads a row by its name (keys::kEnabled and the others below).
inline constexpr KnownKey kKnownKeys[] = {
    {
        .section = kSettingsSection,
        .name = "Enabled",
        .kind = KeyKind::kSwitch,
        .required = true,
        .absent = "it must be true or false",
        .expected = "true or false",
        .note = "{key} is false: the chat command and the repairs do nothing until it is true "
                "(boxes that are switched on stay so).",
        .noted = Noted::kWhenFalse,
    },
    {
        .section = kSettingsSection,
        .name = "ChatCommand",
        .kind = KeyKind::kCommandName,
        .required = true,
        .absent = "it must be the chat command's name, a string",
        .expected = "a string",
        .refused = "the host takes a chat line's first word, up to its first space, for the "
                   "command, so a name that is empty or holds a space can never be typed",
    },
    keys::OptionalSwitch(
        "OwnerOnly", "the plugin would let any player switch any box",
        "{key} is true: only a box's own team, or an admin, switches its repair; others get "
        "\"NotYourBox\"."),
    keys::OptionalSwitch("LogSwitches", "the plugin would log no switch",
                         "{key} is true: every switch, and every one refused, writes a line to "
                         "the server's log naming the player, their team and the box."),
    {
        .section = kSettingsSection,
        .name = "MaxBoxesPerTeam",
        .kind = KeyKind::kWholeAtLeastOne,
        .required = false,
        .absent = "the plugin would let a team switch on any number of boxes",
        .expected = "a whole number of at least 1",
        .note = "{key} is {value}: a team may have at most that many boxes switched on; a switch "
                "past it gets \"TooManyBoxes\" and changes nothing. Admins are not held to it.",
        .noted = Noted::kWhenSet,
    },
    // The least advised is about what sweeping one box with a few items takes on a server: a
    // budget below it ends every sweep after its first box (a sweep looks at the clock after each
    // box, so it always takes one).
    {
        .section = kSettingsSection,
        .name = "SweepBudgetMs",
        .kind = KeyKind::kPositiveNumber,
        .required = false,
        .absent = "the plugin would sweep without a time budget",
        .expected = "a positive number of milliseconds",
        .note = "Each repair sweep stops once it has taken {value} ms (after one box at least) "
                "and the next second goes on where it stopped, so every box is still repaired, "
                "over several seconds when there are many.",
        .noted = Noted::kWhenSet,
        .advised_least = 0.01,
        .advice = "{key} is {value} ms, less than one box takes: every sweep stops after its "
                  "first box, so with N boxes switched on each box is repaired only once every N "
                  "seconds.",
    },
    [] {
      KnownKey key = keys::Message("Sender", KeyKind::kSenderName);
      key.unset = "every reply shows the sender \"{default}\"";
      key.empty = "replies show no sender name";
      return key;
    }(),
    keys::Message("AimToStructure"),
    keys::Message("StructureCantRepairItems"),
    keys::Message("MendwellON"),
    keys::Message("MendwellOFF"),
    // For a player who may not switch a box.
    keys::Message("NotYourBox", KeyKind::kText, "OwnerOnly"),
    // For a player whose switch would put their team over the cap, which is its one argument.
    keys::Message("TooManyBoxes", KeyKind::kCountText, "MaxBoxesPerTeam"),
};

// The row of `name` in `section`; null when the plugin does not read it.
constexpr const KnownKey* FindKnownKey(std::string_view section, std::string_view name) {
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == section && key.name == name) return &key;
  }
  return nullptr;
}

namespace keys {

// The row the code reads by name: a name that is no row does not compile. Not through
// FindKnownKey: GCC cannot compare its pointer with null in a constant expression under its
// sanitizers.
consteval const KnownKey& Row(std::string_view section, std::string_view name) {
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == section && key.name == name) return key;
  }
  throw "no row of that name in kKnownKeys";
}

inline constexpr const KnownKey& kEnabled = Row(kSettingsSection, "Enabled");
inline constexpr const KnownKey& kChatCommand = Row(kSettingsSection, "ChatCommand");
inline constexpr const KnownKey& kOwnerOnly = Row(kSettingsSection, "OwnerOnly");
inline constexpr const KnownKey& kLogSwitches = Row(kSettingsSection, "LogSwitches");
inline constexpr const KnownKey& kMaxBoxesPerTeam = Row(kSettingsSection, "MaxBoxesPerTeam");
inline constexpr const KnownKey& kSweepBudgetMs = Row(kSettingsSection, "SweepBudgetMs");
inline constexpr const KnownKey& kSender = Row(kMessagesSection, "Sender");
inline constexpr const KnownKey& kAimToStructure = Row(kMessagesSection, "AimToStructure");
inline constexpr const KnownKey& kStructureCantRepairItems =
    Row(kMessagesSection, "StructureCantRepairItems");
inline constexpr const KnownKey& kMendwellOn = Row(kMessagesSection, "MendwellON");
inline constexpr const KnownKey& kMendwellOff = Row(kMessagesSection, "MendwellOFF");
inline constexpr const KnownKey& kNotYourBox = Row(kMessagesSection, "NotYourBox");
inline constexpr const KnownKey& kTooManyBoxes = Row(kMessagesSection, "TooManyBoxes");

}  // namespace keys

}  // namespace mendwell
