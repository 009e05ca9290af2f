// The operator's check of a config.json: read as the plugin reads it, every problem in words.
#include "sim/check_config.h"

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/config.h"
#include "host/messages.h"
#include "host/string.h"
#include "sim/text_file.h"
#include "standin/control.h"

namespace mendwell::sim {
namespace {

using Json = nlohmann::json;

// Drives both the check of each message and the list of known names in "Messages": a key missing
// from here is reported as one that nothing reads.
constexpr const char* kMessageKeys[] = {"Sender", "AimToStructure", "StructureCantRepairItems",
                                        "MendwellON", "MendwellOFF"};

// Problems decide the verdict and the exit status; notes are printed after them and change
// neither.
struct Report {
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

// The library's text without its "[json.exception.parse_error.101] " prefix.
std::string Description(const std::string& what) {
  const size_t end = what.find("] ");
  return end == std::string::npos ? what : what.substr(end + 2);
}

// "line 5, column 2" out of a parse error's text.
std::string Position(const std::string& what) {
  const size_t start = what.find("line ");
  const size_t end = what.find(':', start);
  return start == std::string::npos ? std::string() : what.substr(start, end - start);
}

// Changes ASCII letters only and leaves all other bytes alone, so UTF-8 names stay intact and the
// locale plays no part.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Names are compared with letter case, which is easy to miss.
std::string CaseHint(const Json& object, const std::string& key) {
  // Anything but an object has no names to compare, so callers may pass whatever value stands in
  // the section's place.
  if (!object.is_object()) return {};
  for (const auto& [name, value] : object.items()) {
    // The exact name is passed over, so only a variant counts: looking for "Enabled" in
    // {"enabled": true} yields the hint. The first variant found is the one named.
    if (name != key && Lower(name) == Lower(key)) {
      return fmt::format(" (there is \"{}\", but names must match in letter case)", name);
    }
  }
  return {};
}

// Words a value's JSON type for a sentence: [] gives "an array", 5 gives "a number", and null
// stands without an article.
std::string Article(const Json& value) {
  const std::string type = value.type_name();
  if (type == "null") return "null";
  return (type == "object" || type == "array" ? "an " : "a ") + type;
}

// What the plugin's own read throws for this document, if anything.
std::optional<std::string> PluginError(const Json& doc, const std::function<void()>& read) {
  // The plugin's own functions read the shared PluginConfig(), so the document is put there for
  // the length of one `read` and replaced by null afterwards. Calling the real code keeps the
  // quoted log text equal to what the plugin throws.
  PluginConfig() = doc;
  std::optional<std::string> error;
  try {
    read();
  } catch (const std::exception& e) {
    error = e.what();
  }
  PluginConfig() = nullptr;
  return error;
}

// An empty `section` means the top level of the file and shortens the sentence. Unread names are
// harmless to the plugin, so they become notes and not problems.
void NoteUnread(const Json& object, const std::string& section, std::set<std::string> known,
                Report& report) {
  for (const auto& [name, value] : object.items()) {
    if (known.count(name) != 0) continue;
    report.notes.push_back(section.empty()
                               ? fmt::format("Nothing reads \"{}\".", name)
                               : fmt::format("Nothing reads \"{}\" in \"{}\".", name, section));
  }
}

// Expects "Mendwell" to be present and an object; CheckDocument makes sure of that before the
// call.
void CheckChatCommand(const Json& doc, Report& report) {
  std::string name;
  if (auto error = PluginError(doc, [&name] { name = ChatCommandName(); })) {
    // The document is const, and operator[] on a const object must not be given a missing key, so
    // each lookup below is guarded by contains().
    const Json& section = doc["Mendwell"];
    report.problems.push_back(fmt::format(
        "Mendwell.ChatCommand is {}{}: the plugin will not load; its log shows \"Mendwell was "
        "not loaded: {}\".",
        section.contains("ChatCommand") ? Article(section["ChatCommand"]) + ", not a text"
                                        : "missing",
        section.contains("ChatCommand") ? "" : CaseHint(section, "ChatCommand"), *error));
    return;
  }
  // Sends the name through the same narrow conversion and back to UTF-8, so that comparing the two
  // shows what the conversion changed.
  const std::string registered = standin::ToUtf8(host::String::FromNarrow(name).Get());
  // The order of the tests matters: a NUL character also makes `registered` differ from `name`, so
  // it has to be caught before the last branch, which would blame characters outside ASCII.
  if (name.empty()) {
    report.problems.push_back(
        "Mendwell.ChatCommand is empty: the command is registered without a name, and no player "
        "can type it.");
  } else if (name.find('\0') != std::string::npos) {
    report.problems.push_back(fmt::format(
        "Mendwell.ChatCommand holds a NUL character: the command is registered as \"{}\", the "
        "text before it.",
        registered));
  } else if (registered != name) {
    report.problems.push_back(fmt::format(
        "Mendwell.ChatCommand \"{}\" holds characters outside ASCII: the plugin registers the "
        "name byte by byte, one \"?\" for each byte of such a character, so players would have "
        "to type \"{}\".",
        name, registered));
  }
  // A test of its own and not one more branch, since a name can hold a space besides another
  // problem. It looks at the registered form, so a space behind a NUL character does not count.
  if (registered.find_first_of(" \t") != std::string::npos) {
    report.problems.push_back(fmt::format(
        "Mendwell.ChatCommand \"{}\" holds a space: the host matches the first word of a chat "
        "line, so no player can type the command.",
        name));
  }
  report.notes.push_back(
      fmt::format("Players switch a box with the chat command \"{}\".", registered));
}

// Like CheckChatCommand, needs "Mendwell" to be an object. The same error text is quoted twice
// because the chat command and the sweep each log it under their own heading.
void CheckEnabled(const Json& doc, Report& report) {
  bool enabled = false;
  if (auto error = PluginError(doc, [&enabled] { enabled = IsEnabled(); })) {
    const Json& section = doc["Mendwell"];
    report.problems.push_back(fmt::format(
        "Mendwell.Enabled is {}{}: the plugin loads, but every chat command and every repair "
        "sweep fails, so nothing is switched or repaired; its log shows \"Chat command failed: "
        "{}\" and \"Repair sweep failed: {}\".",
        section.contains("Enabled") ? Article(section["Enabled"]) + ", not true or false"
                                    : "missing",
        section.contains("Enabled") ? "" : CaseHint(section, "Enabled"), *error, *error));
    return;
  }
  // Switching the plugin off is a valid choice, so this is a note and the exit status can still be
  // 0.
  if (!enabled) {
    report.notes.push_back(
        "Mendwell.Enabled is false: the chat command and the repairs do nothing until it is "
        "true (boxes that are switched on stay so).");
  }
}

std::string WhenMissing(const std::string& key) {
  return key == "Sender" ? "every reply shows the sender \"No message\""
                         : "players read \"No message\" instead";
}

// The outcome depends on when the plugin needs the text: "Sender" is part of every reply, while
// the ON and OFF texts are fetched once the box has been switched.
std::string WhenUnreadable(const std::string& key) {
  if (key == "Sender") return "no reply reaches any player";
  if (key == "MendwellON" || key == "MendwellOFF") {
    return "the box is switched all the same, but the player gets no reply";
  }
  return "the player gets no reply";
}

void CheckMessages(const Json& doc, Report& report) {
  // A missing section becomes a null value, so it and a section of the wrong type both fail the
  // is_object() test below. The conditional yields a temporary, whose life the const reference
  // extends to the end of the function.
  const Json& messages = doc.contains("Messages") ? doc["Messages"] : Json();
  if (!messages.is_object()) {
    // Any key would do here: the read is made only to obtain the error text that the log would
    // show.
    const auto error = PluginError(doc, [] { GetMessage("Sender"); });
    report.problems.push_back(fmt::format(
        "The section \"Messages\" is {}{}: every reply fails, so players get none (boxes are still "
        "switched); the log shows \"Chat command failed: {}\".",
        doc.contains("Messages") ? Article(messages) + ", not an object" : "missing",
        doc.contains("Messages") ? "" : CaseHint(doc, "Messages"), error.value_or("")));
    return;
  }
  for (const std::string key : kMessageKeys) {
    // A missing key does not make the plugin throw; it falls back to "No message". That is why it
    // is handled apart from a value of the wrong type.
    if (!messages.contains(key)) {
      report.problems.push_back(fmt::format("Messages.{} is missing{}: {}.", key,
                                            CaseHint(messages, key), WhenMissing(key)));
      continue;
    }
    if (auto error = PluginError(doc, [&key] { GetMessage(key); })) {
      report.problems.push_back(fmt::format(
          "Messages.{} is {}, not a text: each time this reply is due the chat command fails, "
          "and {}; the log shows \"Chat command failed: {}\".",
          key, Article(messages[key]), WhenUnreadable(key), *error));
      continue;
    }
    const FCharString text = ArkApi::Tools::Utf8Decode(messages[key].get<std::string>());
    // "Box {on}" has stray braces, while "Box {{on}}" is valid and reads "Box {on}". The sender's
    // name is left out of this check.
    if (key != "Sender" && !host::FormatWithoutArguments(text)) {
      report.problems.push_back(fmt::format(
          "Messages.{} has a stray brace: it is not a valid text with \"{{{{\" and \"}}}}\" for "
          "braces, so the plugin sends it exactly as written, doubled braces included.",
          key));
    }
  }
  NoteUnread(messages, "Messages", {std::begin(kMessageKeys), std::end(kMessageKeys)}, report);
}

// Keys given twice: the later value is the one the plugin keeps.
void CheckDuplicates(const std::string& text, Report& report) {
  // One frame for each object or array still open: its dotted path, the keys met so far in it, and
  // the latest key, which names the next value nested inside.
  struct Frame {
    std::string path;
    std::set<std::string> keys;
    std::string last_key;
  };
  std::vector<Frame> frames;
  Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        std::string path;
        // Builds the path from the enclosing frame: the outermost value has an empty one, the
        // object under "Mendwell" gets "Mendwell", and an object under its key "A" would get
        // "Mendwell.A".
        if (!frames.empty()) {
          const Frame& outer = frames.back();
          path = outer.path.empty() ? outer.last_key : outer.path + "." + outer.last_key;
        }
        frames.push_back({path, {}, {}});
        break;
      }
      case Json::parse_event_t::key: {
        Frame& frame = frames.back();
        frame.last_key = parsed.get<std::string>();
        // insert() reports false for a key this object already holds. Keys are kept per frame, so
        // the same name in two different sections is no duplicate.
        if (!frame.keys.insert(frame.last_key).second) {
          report.problems.push_back(
              fmt::format("{}{} is given twice: the plugin uses the later value.",
                          frame.path.empty() ? "" : frame.path + ".", frame.last_key));
        }
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        // Each end event closes the frame its start event opened, so back() is again the enclosing
        // value.
        frames.pop_back();
        break;
      default:
        break;
    }
    return true;
  };
  // Only the callback's findings count; the document was read already.
  const Json reread = Json::parse(text, callback, /*allow_exceptions=*/false);
}

void CheckDocument(const Json& doc, const std::string& text, Report& report) {
  try {
    // The caller's stream read stops after the first value, but parse() insists on the end of the
    // text: a file holding {} {} passes there and throws here.
    const Json whole = Json::parse(text);
  } catch (const Json::exception& error) {
    report.problems.push_back(fmt::format(
        "There is more text after the end of the first JSON value ({}): the plugin reads only "
        "the first value and ignores the rest.",
        Position(error.what())));
  }
  CheckDuplicates(text, report);

  // The checks further down look up sections by name, which only an object allows, so the function
  // returns here with this one finding.
  if (!doc.is_object()) {
    const auto error = PluginError(doc, [] { ChatCommandName(); });
    report.problems.push_back(fmt::format(
        "The file holds {}, not an object with the sections \"Mendwell\" and \"Messages\": the "
        "plugin will not load; its log shows \"Mendwell was not loaded: {}\".",
        Article(doc), error.value_or("")));
    return;
  }
  // contains() comes first because the lookup after it needs the key to exist.
  if (!doc.contains("Mendwell") || !doc["Mendwell"].is_object()) {
    const auto error = PluginError(doc, [] { ChatCommandName(); });
    report.problems.push_back(fmt::format(
        "The section \"Mendwell\" is {}{}: the plugin will not load; its log shows \"Mendwell "
        "was not loaded: {}\".",
        doc.contains("Mendwell") ? Article(doc["Mendwell"]) + ", not an object" : "missing",
        doc.contains("Mendwell") ? "" : CaseHint(doc, "Mendwell"), error.value_or("")));
  } else {
    CheckChatCommand(doc, report);
    CheckEnabled(doc, report);
    NoteUnread(doc["Mendwell"], "Mendwell", {"Enabled", "ChatCommand"}, report);
  }
  // Runs even when "Mendwell" is unusable, so that the operator sees the problems of both sections
  // in one go.
  CheckMessages(doc, report);
  NoteUnread(doc, "", {"Mendwell", "Messages"}, report);
}

}  // namespace

// Returns 0 only when no problem was found; notes alone do not change that. The file is read
// twice: as a stream, the way the plugin does it, and as a whole text for the checks that need all
// of it.
int CheckConfig(const std::filesystem::path& file, std::ostream& out) {
  const std::string name = file.string();
  std::ifstream stream(file);
  if (!stream.is_open()) {
    out << name
        << ": cannot open it. A plugin that cannot open its config.json logs \"Error "
           "reading config: Can't open config.json\" and does not load.\n";
    return 1;
  }
  const std::optional<std::string> text = ReadTextFile(file);
  if (!text) {
    out << name << ": cannot read it. A plugin that cannot read its config.json does not load.\n";
    return 1;
  }

  Report report;
  Json doc;
  try {
    // As the plugin reads it: the first value of the stream, a byte-order mark skipped.
    stream >> doc;
    CheckDocument(doc, *text, report);
  } catch (const Json::exception& error) {
    report.problems.push_back(fmt::format(
        "It is not valid JSON: {}. The plugin will not load with it (its log shows \"Error "
        "reading config: {}\"), and a reload refuses it and keeps the configuration in use.",
        Description(error.what()), error.what()));
    // Parses once more with comments allowed. If that succeeds, the comments were all that stood
    // in the way, and the advice to delete them holds; with another mistake in the file it stays
    // discarded and nothing is added.
    if (!Json::parse(*text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true)
             .is_discarded()) {
      report.problems.push_back(
          "It holds comments (// or /* */), which the plugin does not accept: delete them, and "
          "the rest reads.");
    }
  }

  if (report.problems.empty()) {
    out << name << ": no problems; the plugin will run with it.\n";
  } else {
    out << name << ": " << report.problems.size()
        << (report.problems.size() == 1 ? " problem\n" : " problems\n");
    for (const std::string& problem : report.problems) out << "  - " << problem << "\n";
  }
  for (const std::string& note : report.notes) out << "  Note: " << note << "\n";
  return report.problems.empty() ? 0 : 1;
}

}  // namespace mendwell::sim
