// The config checker's meaning part: each known key by its row of config/keys.h, what the plugin
// will do with the value, and the words of the messages players read.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <utf8/ascii.h>
#include <utf8/utf8.h>

#include "config/validate.h"
#include "text/engine_name.h"
#include "text/format.h"
#include "tools/check_config_parts.h"

namespace mendwell::checker {
namespace {

void CheckChatCommand(const std::string& name, Report& report) {
  const std::string registered = text::EngineName<char>(name);
  const std::string key = KeyPath(keys::kChatCommand.section, keys::kChatCommand.name);
  // An empty name and one with a space are refused by the plugin, in ConfigProblems' words.
  if (name.find('\0') != std::string::npos) {
    report.problems.push_back(fmt::format(
        "{} holds a NUL character: the command is registered as {}, the text before it.", key,
        Quoted(registered)));
  } else if (const auto control = std::find_if(
                 name.begin(), name.end(), [](char c) { return (c > 0 && c < 0x20) || c == 0x7F; });
             control != name.end()) {
    report.problems.push_back(fmt::format(
        "{} holds a control character (U+{:04X}), which no player can type: no one can use the "
        "command.",
        key, static_cast<unsigned>(static_cast<unsigned char>(*control))));
  } else if (registered != name) {
    report.problems.push_back(fmt::format(
        "{} {} holds characters outside ASCII: the plugin registers the name byte by byte, "
        "one \"?\" for each byte of such a character, so players would have to type {}.",
        key, Quoted(name), Quoted(registered)));
  }
  report.notes.push_back(
      fmt::format("Players switch a box with the chat command {}.", Quoted(registered)));
}

// Whether the checker tells the operator about this value of `key`, one the plugin takes.
bool Noteworthy(const KnownKey& key, const Json& value) {
  switch (key.noted) {
    case Noted::kNever:
      return false;
    case Noted::kWhenTrue:
      return value.get<bool>();
    case Noted::kWhenFalse:
      return !value.get<bool>();
    case Noted::kWhenSet:
      return true;
  }
  return false;
}

// Whether a text is a brace format with one number, as "TooManyBoxes" is sent.
bool FormatsANumber(std::u16string_view text) {
  return text::FormatWithNumber(text, 1).has_value();
}

// Whether the setting `name` is in force, so that the messages sent with it are sent: a switch
// when it is true, any other setting when it is there.
bool InForce(const Json* settings, std::string_view name) {
  if (settings == nullptr) return false;
  const auto value = settings->find(name);
  if (value == settings->end()) return false;
  const KnownKey* key = FindKnownKey(kSettingsSection, name);
  if (key == nullptr || key->kind != KeyKind::kSwitch) return true;
  return value->is_boolean() && value->get<bool>();
}

}  // namespace

void CheckSettings(const Json& section, Report& report) {
  std::set<std::string> known;
  for (const KnownKey& key : kKnownKeys) {
    if (key.section != kSettingsSection) continue;
    known.emplace(key.name);
    const auto value = section.find(key.name);
    if (value == section.end() || ValueProblem(key, *value)) continue;  // refused; said already
    if (key.kind == KeyKind::kCommandName) CheckChatCommand(value->get<std::string>(), report);
    if (key.advised_least > 0 && value->is_number() && value->get<double>() < key.advised_least) {
      report.warnings.push_back(KeyText(key.advice, key, &*value));
    } else if (Noteworthy(key, *value)) {
      report.notes.push_back(KeyText(key.note, key, &*value));
    }
  }
  NoteUnread(section, std::string(kSettingsSection), std::move(known), report);
}

void CheckMessages(const Json& messages, const Json* settings, Report& report) {
  std::set<std::string> known;
  for (const KnownKey& key : kKnownKeys) {
    if (key.section != kMessagesSection) continue;
    known.emplace(key.name);  // read whenever what it is sent with is in force
    if (!key.sent_with.empty() && !InForce(settings, key.sent_with)) continue;
    const std::string path = KeyPath(key.section, key.name);
    const auto found = messages.find(key.name);
    const bool in_another_case = std::any_of(
        messages.items().begin(), messages.items().end(),
        [&key](const auto& item) { return ascii::SameIgnoringCase(item.key(), key.name); });
    if (found == messages.end() && in_another_case) {
      continue;  // the plugin refuses it, in ConfigProblems' words
    }
    if (found == messages.end()) {
      report.problems.push_back(fmt::format("{} is missing: {}.", path, KeyText(key.unset, key)));
      continue;
    }
    if (ValueProblem(key, *found)) continue;  // the plugin refuses it; said already
    const std::string& text = found->get_ref<const std::string&>();
    // The player sees the text up to its first NUL, formatted as the plugin formats it.
    const std::string seen = text.substr(0, text.find('\0'));
    if (text.empty()) {
      report.warnings.push_back(fmt::format("{} is empty: {}.", path, KeyText(key.empty, key)));
    } else if (seen.size() != text.size()) {
      report.warnings.push_back(fmt::format(
          "{} holds a NUL character (\\u0000): players see only the text before it, {}.", path,
          Quoted(seen)));
    }
    const std::u16string units = utf8::ToUtf16<char16_t>(seen);
    if (key.kind == KeyKind::kCountText) {
      if (!FormatsANumber(units)) {
        report.problems.push_back(fmt::format(
            "{} is not a valid text for the cap: it may hold \"{{}}\" once for the number of "
            "boxes and \"{{{{\" and \"}}}}\" for braces, or the plugin sends it exactly as "
            "written.",
            path));
      }
    } else if (key.kind == KeyKind::kText &&
               !text::FormatWithoutArguments(std::u16string_view(units))) {
      report.problems.push_back(fmt::format(
          "{} has a stray brace: it is not a valid text with \"{{{{\" and \"}}}}\" for braces, so "
          "the plugin sends it exactly as written, doubled braces included.",
          path));
    }
  }
  NoteUnread(messages, std::string(kMessagesSection), std::move(known), report);
}

}  // namespace mendwell::checker
