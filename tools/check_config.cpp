// The operator's check of a config.json: read as the plugin reads it, every problem in words.
// It needs neither the host nor the stand-in, so that the checker can ship on its own.
#include "tools/check_config.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <utf8/utf8.h>
#include <nlohmann/json.hpp>

#include "config/validate.h"
#include "host/engine_name.h"
#include "host/format.h"

namespace mendwell::checker {
namespace {

using Json = nlohmann::json;

struct Report {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  // What the plugin logs when it refuses the file; nothing when it reads it.
  std::optional<std::string> refusal;
};

// The library's text without its "[json.exception.parse_error.101] " prefix.
std::string Description(const std::string& what) {
  const size_t end = what.find("] ");
  return end == std::string::npos ? what : what.substr(end + 2);
}

// "line 5, column 2" out of a parse error's text.
std::string Position(const std::string& what) {
  const size_t start = what.find("line ");
  if (start == std::string::npos) return "an unknown place";
  return what.substr(start, what.find(':', start) - start);
}

// Line of the byte at `offset`, counted from 1.
size_t LineAt(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// Bytes that tell the file was saved in another encoding; the parser would only see garbage.
bool CheckEncoding(const std::string& text, Report& report) {
  if (text.rfind("\xFF\xFE", 0) == 0 || text.rfind("\xFE\xFF", 0) == 0) {
    report.problems.push_back(
        "It is saved as UTF-16 (what Notepad calls \"Unicode\"), and the plugin reads only UTF-8: "
        "save it as UTF-8.");
    return false;
  }
  if (const auto at = utf8::FirstInvalid(text)) {
    report.problems.push_back(fmt::format(
        "Line {} holds the byte 0x{:02X}, which is not UTF-8: the file was saved in another code "
        "page, such as Windows-1252; save it as UTF-8.",
        LineAt(text, *at), static_cast<unsigned char>(text[*at])));
    return false;
  }
  return true;
}

// Where the parser stopped (counted from 1, a byte-order mark included) on a '}' or ']' right
// after a comma: the usual trailing comma.
bool IsTrailingComma(const std::string& text, size_t byte) {
  if (byte == 0 || byte > text.size()) return false;
  size_t at = byte - 1;
  if (text[at] != '}' && text[at] != ']') return false;
  while (at > 0) {
    const char c = text[--at];
    if (c == ',') return true;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return false;
}

// Where parsing the bytes as they are stops: the plugin's text stream may count line ends
// differently (on Windows), but it stops at the same place within the first value.
size_t ErrorOffset(const std::string& text) {
  try {
    const Json whole = Json::parse(text);
  } catch (const Json::parse_error& error) {
    return error.byte;
  } catch (const Json::exception&) {
  }
  return 0;
}

void ExplainParseError(const std::string& text, const Json::exception& error, Report& report) {
  if (IsTrailingComma(text, ErrorOffset(text))) {
    report.problems.push_back(fmt::format(
        "There is a comma after the last entry of an object or a list ({}): remove the comma "
        "after the last entry.",
        Description(error.what())));
    return;
  }
  if (!Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true)
           .is_discarded()) {
    report.problems.push_back(fmt::format(
        "It holds comments (// or /* */), the first at {}, which the plugin does not accept: "
        "delete them, and the rest reads.",
        Position(error.what())));
    return;
  }
  report.problems.push_back(fmt::format("It is not valid JSON: {}.", Description(error.what())));
}

void NoteUnread(const Json& object, const std::string& section, std::set<std::string> known,
                Report& report) {
  for (const auto& [name, value] : object.items()) {
    if (known.count(name) != 0) continue;
    report.notes.push_back(section.empty()
                               ? fmt::format("Nothing reads \"{}\".", name)
                               : fmt::format("Nothing reads \"{}\" in \"{}\".", name, section));
  }
}

void CheckChatCommand(const std::string& name, Report& report) {
  const std::string registered = host::EngineName<char>(name);
  const std::string key = KeyPath("Mendwell", "ChatCommand");
  if (name.empty()) {
    report.problems.push_back(key +
                              " is empty: the command is registered without a name, and no "
                              "player can type it.");
  } else if (name.find('\0') != std::string::npos) {
    report.problems.push_back(fmt::format(
        "{} holds a NUL character: the command is registered as \"{}\", the text before it.", key,
        registered));
  } else if (const auto control =
                 std::find_if(name.begin(), name.end(),
                              [](char c) { return (c > 0 && c < 0x20 && c != '\t') || c == 0x7F; });
             control != name.end()) {
    report.problems.push_back(fmt::format(
        "{} holds a control character (U+{:04X}), which no player can type: no one can use the "
        "command.",
        key, static_cast<unsigned>(static_cast<unsigned char>(*control))));
  } else if (registered != name) {
    report.problems.push_back(fmt::format(
        "{} \"{}\" holds characters outside ASCII: the plugin registers the name byte by byte, "
        "one \"?\" for each byte of such a character, so players would have to type \"{}\".",
        key, name, registered));
  }
  if (registered.find_first_of(" \t") != std::string::npos) {
    report.problems.push_back(fmt::format(
        "{} \"{}\" holds a space: the host matches the first word of a chat line, so no player "
        "can type the command.",
        key, name));
  }
  report.notes.push_back(
      fmt::format("Players switch a box with the chat command \"{}\".", registered));
}

// About what sweeping one box with a few items takes on a server: a budget below it ends every
// sweep after its first box.
constexpr double kLeastUsefulBudgetMs = 0.01;

void CheckSettings(const Json& section, Report& report) {
  if (const auto command = section.find("ChatCommand");
      command != section.end() && command->is_string()) {
    CheckChatCommand(command->get<std::string>(), report);
  }
  if (const auto enabled = section.find("Enabled");
      enabled != section.end() && enabled->is_boolean() && !enabled->get<bool>()) {
    report.notes.push_back(KeyPath("Mendwell", "Enabled") +
                           " is false: the chat command and the repairs do nothing until it is "
                           "true (boxes that are switched on stay so).");
  }
  if (const auto budget = section.find("SweepBudgetMs");
      budget != section.end() && budget->is_number() && budget->get<double>() > 0) {
    // A sweep looks at the clock after each box, so it always takes at least one.
    if (budget->get<double>() < kLeastUsefulBudgetMs) {
      report.warnings.push_back(fmt::format(
          "{} is {} ms, less than one box takes: every sweep stops after its first box, so with "
          "N boxes switched on each box is repaired only once every N seconds.",
          KeyPath("Mendwell", "SweepBudgetMs"), budget->dump()));
    } else {
      report.notes.push_back(fmt::format(
          "Each repair sweep stops once it has taken {} ms (after one box at least) and the next "
          "second goes on where it stopped, so every box is still repaired, over several seconds "
          "when there are many.",
          budget->dump()));
    }
  }
  if (const auto owner_only = section.find("OwnerOnly");
      owner_only != section.end() && owner_only->is_boolean() && owner_only->get<bool>()) {
    report.notes.push_back(KeyPath("Mendwell", "OwnerOnly") +
                           " is true: only a box's own team, or an admin, switches its repair; "
                           "others get \"NotYourBox\".");
  }
  if (const auto log_switches = section.find("LogSwitches");
      log_switches != section.end() && log_switches->is_boolean() && log_switches->get<bool>()) {
    report.notes.push_back(KeyPath("Mendwell", "LogSwitches") +
                           " is true: every switch, and every one refused, writes a line to the "
                           "server's log naming the player, their team and the box.");
  }
  if (const auto cap = section.find("MaxBoxesPerTeam");
      cap != section.end() && cap->is_number_integer() && cap->get<int64_t>() >= 1) {
    report.notes.push_back(fmt::format(
        "{} is {}: a team may have at most that many boxes switched on; a switch past it gets "
        "\"TooManyBoxes\" and changes nothing. Admins are not held to it.",
        KeyPath("Mendwell", "MaxBoxesPerTeam"), cap->dump()));
  }
  NoteUnread(section, "Mendwell", {std::begin(kSettingKeys), std::end(kSettingKeys)}, report);
}

// Whether a text is a brace format with one number, as "TooManyBoxes" is sent.
bool FormatsANumber(std::u16string_view text) {
  return host::FormatWithNumber(text, 1).has_value();
}

// `owner_only`: "Mendwell" -> "OwnerOnly" is true, so that "NotYourBox" is sent; `capped`:
// "MaxBoxesPerTeam" is set, so that "TooManyBoxes" is.
void CheckMessages(const Json& messages, bool owner_only, bool capped, Report& report) {
  std::vector<std::string> keys(std::begin(kMessageKeys), std::end(kMessageKeys));
  if (owner_only) keys.push_back(kNotYourBoxKey);
  if (capped) keys.push_back(kTooManyBoxesKey);
  for (const std::string& key : keys) {
    const auto found = messages.find(key);
    if (found == messages.end()) {
      report.problems.push_back(fmt::format("{} is missing: {}.", KeyPath("Messages", key),
                                            key == "Sender"
                                                ? "every reply shows the sender \"No message\""
                                                : "players read \"No message\" instead"));
      continue;
    }
    if (!found->is_string()) continue;  // the plugin refuses it; said already
    const std::string& text = found->get_ref<const std::string&>();
    // The player sees the text up to its first NUL, formatted as the plugin formats it.
    const std::string seen = text.substr(0, text.find('\0'));
    if (text.empty()) {
      report.warnings.push_back(fmt::format("{} is empty: {}.", KeyPath("Messages", key),
                                            key == "Sender"
                                                ? "replies show no sender name"
                                                : "the player gets a reply with no text"));
    } else if (seen.size() != text.size()) {
      report.warnings.push_back(fmt::format(
          "{} holds a NUL character (\\u0000): players see only the text before it, \"{}\".",
          KeyPath("Messages", key), seen));
    }
    const std::u16string units = utf8::ToUtf16<char16_t>(seen);
    if (key == kTooManyBoxesKey) {
      if (!FormatsANumber(units)) {
        report.problems.push_back(fmt::format(
            "{} is not a valid text for the cap: it may hold \"{{}}\" once for the number of "
            "boxes and \"{{{{\" and \"}}}}\" for braces, or the plugin sends it exactly as "
            "written.",
            KeyPath("Messages", key)));
      }
    } else if (key != "Sender" && !host::FormatWithoutArguments(std::u16string_view(units))) {
      report.problems.push_back(fmt::format(
          "{} has a stray brace: it is not a valid text with \"{{{{\" and \"}}}}\" for braces, so "
          "the plugin sends it exactly as written, doubled braces included.",
          KeyPath("Messages", key)));
    }
  }
  keys.push_back(kNotYourBoxKey);    // read whenever "OwnerOnly" is true
  keys.push_back(kTooManyBoxesKey);  // read whenever "MaxBoxesPerTeam" is set
  NoteUnread(messages, "Messages", {keys.begin(), keys.end()}, report);
}

// Keys given twice: the later value is the one the plugin keeps.
void CheckDuplicates(const std::string& text, Report& report) {
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string last_key;
  };
  // A stack of its own, not recursion, and each frame holds only its own key: a file may nest as
  // deep as it likes.
  std::vector<Frame> frames;
  const auto path_of = [&frames](const std::string& key) {
    std::string path;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
      if (frames[i].object) path += "\"" + frames[i].last_key + "\" -> ";
    }
    return path + "\"" + key + "\"";
  };
  Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        frames.push_back({event == Json::parse_event_t::object_start, {}, {}});
        break;
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        if (!frame.keys.insert(frame.last_key).second) {
          report.problems.push_back(fmt::format(
              "{} is given twice: the plugin uses the later value.", path_of(frame.last_key)));
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        frames.pop_back();
        break;
      default:
        break;
    }
    // The library reports the end of an object only when its start was kept.
    return true;
  };
  // Only the callback's findings count; the document was read already.
  const Json reread = Json::parse(text, callback, /*allow_exceptions=*/false);
}

void CheckDocument(const Json& doc, const std::string& text, Report& report) {
  try {
    // Keeps nothing: only whether the whole text is one value counts.
    const Json nothing_kept =
        Json::parse(text, [](int, Json::parse_event_t, Json&) { return false; });
  } catch (const Json::exception& error) {
    report.problems.push_back(fmt::format(
        "There is more text after the end of the first JSON value ({}): the plugin reads only "
        "the first value and ignores the rest.",
        Description(error.what())));
  }
  CheckDuplicates(text, report);

  const std::vector<std::string> refused = ConfigProblems(doc);
  for (const std::string& problem : refused) report.problems.push_back(problem + ".");
  if (!refused.empty()) report.refusal = refused.front();
  if (!doc.is_object()) return;

  if (const auto section = doc.find("Mendwell"); section != doc.end() && section->is_object()) {
    CheckSettings(*section, report);
  }
  if (const auto messages = doc.find("Messages"); messages != doc.end() && messages->is_object()) {
    const auto section = doc.find("Mendwell");
    const bool settings = section != doc.end() && section->is_object();
    const bool owner_only = settings && section->value("OwnerOnly", Json(false)) == Json(true);
    const bool capped = settings && section->contains("MaxBoxesPerTeam");
    CheckMessages(*messages, owner_only, capped, report);
  }
  NoteUnread(doc, "", {std::begin(kSectionKeys), std::end(kSectionKeys)}, report);
}

void Print(const std::string& name, const Report& report, std::ostream& out) {
  if (report.problems.empty()) {
    out << name << ": no problems; the plugin will run with it.\n";
  } else {
    out << name << ": " << report.problems.size()
        << (report.problems.size() == 1 ? " problem\n" : " problems\n");
    for (const std::string& problem : report.problems) out << "  - " << problem << "\n";
  }
  if (report.refusal) {
    out << "  The plugin refuses this file: it does not load with it (its log shows \"Error "
           "reading config: "
        << *report.refusal
        << "\"), and \"Mendwell.Reload\" answers in red and keeps the configuration in use.\n";
  }
  for (const std::string& warning : report.warnings) out << "  Warning: " << warning << "\n";
  for (const std::string& note : report.notes) out << "  Note: " << note << "\n";
}

}  // namespace

int CheckConfig(const std::filesystem::path& file, std::ostream& out) {
  const std::string name = file.string();
  const auto cannot_open = [&](const std::string& refusal) {
    out << name << ": cannot open it. The plugin logs \"Error reading config: " << refusal
        << "\" and does not load.\n";
    return 1;
  };
  // The plugin's own rule first: a FIFO is never opened.
  if (auto refusal = ConfigFileRefusal(file)) return cannot_open(*refusal);
  // Text mode, as the plugin opens it; the bytes themselves are read apart for the checks.
  std::ifstream stream(file);
  std::ifstream bytes(file, std::ios::binary);
  if (!stream.is_open() || !bytes.is_open()) return cannot_open("Can't open config.json");
  const std::string text{std::istreambuf_iterator<char>(bytes), {}};
  if (bytes.bad()) {
    out << name << ": cannot read it. A plugin that cannot read its config.json does not load.\n";
    return 1;
  }

  Report report;
  Json doc;
  try {
    // As the plugin reads it: the first value of the stream, a byte-order mark skipped.
    stream >> doc;
  } catch (const Json::exception& error) {
    if (CheckEncoding(text, report)) ExplainParseError(text, error, report);
    report.refusal = error.what();
    Print(name, report, out);
    return 1;
  }
  CheckDocument(doc, text, report);
  Print(name, report, out);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace mendwell::checker
