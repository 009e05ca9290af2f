// The operator's check of a config.json: read as the plugin reads it, every problem in words.
// It needs neither the host nor the stand-in, so that the checker can ship on its own.
#include "tools/check_config.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <utf8/ascii.h>
#include <utf8/utf8.h>
#include <nlohmann/json.hpp>

#include "config/validate.h"
#include "host/engine_name.h"
#include "host/format.h"
#include "tools/console.h"
#include "utf8/path.h"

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

// A file far larger than any config.json: the checker does not try to hold it.
constexpr std::uintmax_t kLargestFile = 16 * 1024 * 1024;

// How many of one kind of finding are told in full; the rest are counted.
constexpr size_t kShownFindings = 20;
// How many keys of a path are shown, the first and the last ones.
constexpr size_t kShownPathKeys = 6;
// How many characters of a key's name are quoted.
constexpr size_t kShownNameLength = 40;
// Syntax problems explained one after the other before the check stops.
constexpr size_t kExplainedSyntaxProblems = 20;

// The library's text without its "[json.exception.parse_error.101] " prefix, with what it quotes
// of the file cut.
std::string Description(const std::string& what) {
  const std::string cut = CutQuotedInput(what);
  const size_t end = cut.find("] ");
  return end == std::string::npos ? cut : cut.substr(end + 2);
}

// A key's name as quoted in a problem: long names cut after kShownNameLength characters.
std::string Quoted(std::string_view name) {
  const size_t cut = utf8::LengthOfCharacters(name, kShownNameLength);
  if (cut == name.size()) return fmt::format("\"{}\"", name);
  return fmt::format("\"{}...\" ({} bytes)", name.substr(0, cut), name.size());
}

// Line of the byte at `offset`, counted from 1.
size_t LineAt(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// "line 3, column 5" of the byte at `offset`, both counted from 1, a byte-order mark not counted.
std::string LineAndColumn(std::string_view text, size_t offset) {
  const size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  size_t column = line_start == std::string_view::npos ? offset + 1 : offset - line_start;
  if (line_start == std::string_view::npos && text.rfind("\xEF\xBB\xBF", 0) == 0) column -= 3;
  return fmt::format("line {}, column {}", LineAt(text, offset), column);
}

// The encoding that the first bytes show, a byte-order mark or the zero bytes around the first
// character (which in JSON is ASCII); nothing for UTF-8.
std::optional<std::string> OtherEncoding(std::string_view text) {
  const auto starts = [&](std::string_view bytes) { return text.substr(0, bytes.size()) == bytes; };
  using namespace std::string_view_literals;
  // UTF-32 first: its little-endian mark begins with UTF-16's.
  if (starts("\0\0\xFE\xFF"sv)) return "UTF-32 (big-endian, with a byte-order mark)";
  if (starts("\xFF\xFE\0\0"sv)) return "UTF-32 (with a byte-order mark)";
  if (starts("\xFF\xFE"sv)) return "UTF-16 (what Notepad calls \"Unicode\")";
  if (starts("\xFE\xFF"sv)) return "UTF-16 big-endian (what Notepad calls \"Unicode big endian\")";
  if (text.size() < 4) return std::nullopt;
  const auto zero = [&](size_t at) { return text[at] == '\0'; };
  if (zero(0) && zero(1) && zero(2) && !zero(3))
    return "UTF-32 (big-endian, without a byte-order mark)";
  if (!zero(0) && zero(1) && zero(2) && zero(3)) return "UTF-32 (without a byte-order mark)";
  if (zero(0) && !zero(1) && zero(2) && !zero(3)) {
    return "UTF-16 big-endian without a byte-order mark";
  }
  if (!zero(0) && zero(1) && !zero(2) && zero(3)) {
    return "UTF-16 without a byte-order mark (what some editors call \"Unicode\")";
  }
  return std::nullopt;
}

// Bytes that tell the file was saved in another encoding; the parser would only see garbage.
bool CheckEncoding(const std::string& text, Report& report) {
  if (const auto encoding = OtherEncoding(text)) {
    report.problems.push_back(fmt::format(
        "It is saved as {}, and the plugin reads only UTF-8: save it as UTF-8.", *encoding));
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
// after a comma, the usual trailing comma: the comma's offset.
std::optional<size_t> TrailingComma(const std::string& text, size_t byte) {
  if (byte == 0 || byte > text.size()) return std::nullopt;
  size_t at = byte - 1;
  if (text[at] != '}' && text[at] != ']') return std::nullopt;
  while (at > 0) {
    const char c = text[--at];
    if (c == ',') return at;
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  }
  return std::nullopt;
}

// Turns every comment outside a string into blanks, line ends kept, so that what is left stops
// where it would without them; the offset of the first comment.
std::optional<size_t> BlankComments(std::string& text) {
  std::optional<size_t> first;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (in_string) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        in_string = false;
      }
      continue;
    }
    if (text[i] == '"') {
      in_string = true;
      continue;
    }
    if (text[i] != '/' || i + 1 == text.size()) continue;
    size_t end;
    if (text[i + 1] == '/') {
      end = std::min(text.find_first_of("\r\n", i), text.size());
    } else if (text[i + 1] == '*') {
      end = text.find("*/", i + 2);
      if (end == std::string::npos) break;  // unclosed: the parser tells where
      end += 2;
    } else {
      continue;
    }
    if (!first) first = i;
    for (size_t j = i; j < end; ++j) {
      if (text[j] != '\n' && text[j] != '\r') text[j] = ' ';
    }
    i = end - 1;
  }
  return first;
}

// A parse error as the library tells it.
struct SyntaxError {
  size_t byte;  // where the parser stopped, counted from 1
  std::string what;
};

// Reads a text without building it: a document of the file's size would need as much memory
// again, and a large one is destroyed with memory of its own, which may not be there. Keeps the
// first error; and, when `report` is given, tells each key given twice (the later value is the
// one the plugin keeps).
class Reader : public nlohmann::json_sax<Json> {
 public:
  explicit Reader(Report* report = nullptr) : report_(report) {}
  std::optional<SyntaxError> error;

  // The problems about keys given twice: the first few each with its path, then their number.
  std::vector<std::string> DuplicateProblems() const {
    std::vector<std::string> problems = duplicate_problems_;
    if (duplicates_ > kShownFindings) {
      problems.push_back(
          fmt::format("{} more keys are given twice.", duplicates_ - kShownFindings));
    }
    return problems;
  }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Push(true); }
  bool start_array(std::size_t) override { return Push(false); }
  bool end_object() override { return Pop(); }
  bool end_array() override { return Pop(); }
  bool key(string_t& name) override {
    if (report_ == nullptr) return true;
    Frame& frame = frames_.back();
    frame.last_key = name;
    if (!frame.keys.insert(name).second && ++duplicates_ <= kShownFindings) {
      duplicate_problems_.push_back(
          fmt::format("{} is given twice: the plugin uses the later value.", PathOf(name)));
    }
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& what) override {
    error = SyntaxError{byte, what.what()};
    return false;
  }

 private:
  struct Frame {
    bool object;
    std::set<std::string> keys;
    std::string last_key;
  };

  bool Push(bool object) {
    if (report_ != nullptr) frames_.push_back({object, {}, {}});
    return true;
  }
  bool Pop() {
    if (report_ != nullptr) frames_.pop_back();
    return true;
  }

  // A stack of its own, not recursion, and each frame holds only its own key: a file may nest
  // as deep as it likes. The path is cut: told in full, deep duplicates would grow the report
  // with the square of the file.
  std::string PathOf(const std::string& key) const {
    std::vector<const std::string*> keys;
    for (size_t i = 0; i + 1 < frames_.size(); ++i) {
      if (frames_[i].object) keys.push_back(&frames_[i].last_key);
    }
    keys.push_back(&key);
    std::string path;
    const size_t head = kShownPathKeys / 2;
    const size_t tail = kShownPathKeys - head;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys.size() > kShownPathKeys && i == head) {
        path += fmt::format("... {} keys ... -> ", keys.size() - kShownPathKeys);
        i = keys.size() - tail;
      }
      path += Quoted(*keys[i]);
      if (i + 1 < keys.size()) path += " -> ";
    }
    return path;
  }

  Report* report_;
  std::vector<Frame> frames_;
  size_t duplicates_ = 0;
  std::vector<std::string> duplicate_problems_;
};

// Where the first value of `text` stops parsing, as the plugin reads it; nothing when it parses.
std::optional<SyntaxError> FirstValueError(const std::string& text) {
  std::istringstream in(text);
  Reader reader;
  Json::sax_parse(in, &reader, nlohmann::detail::input_format_t::json, /*strict=*/false);
  return reader.error;
}

// Each syntax problem in plain words: the comments, then each comma after a last entry, and what
// is left in the parser's words. Each one explained is taken out and the rest read again, so
// that an edited example with both a comment and a trailing comma is told both.
void ExplainParseError(const std::string& text, Report& report) {
  std::string rest = text;
  const std::optional<size_t> comment = BlankComments(rest);
  const size_t comment_problem = report.problems.size();
  if (comment) {
    report.problems.push_back(fmt::format(
        "It holds comments (// or /* */), the first at {}, which the plugin does not accept: "
        "delete them.",
        LineAndColumn(text, *comment)));
  }
  bool rest_reads = false;
  for (size_t explained = 0; explained < kExplainedSyntaxProblems; ++explained) {
    const std::optional<SyntaxError> error = FirstValueError(rest);
    if (!error) {
      rest_reads = true;
      break;
    }
    const std::optional<size_t> comma = TrailingComma(rest, error->byte);
    if (!comma) {
      report.problems.push_back(fmt::format("It is not valid JSON: {}.", Description(error->what)));
      break;
    }
    report.problems.push_back(fmt::format(
        "There is a comma after the last entry of an object or a list ({}): remove the comma "
        "after the last entry.",
        Description(error->what)));
    rest[*comma] = ' ';
  }
  if (comment && rest_reads && report.problems.size() == comment_problem + 1) {
    report.problems.back().insert(report.problems.back().size() - 1, ", and the rest reads");
  }
}

// Keys nothing reads. One that is a known name in another letter case is a typing mistake: when
// the known name is absent the plugin refuses the file (ConfigProblems says so), and when it is
// there too the plugin reads that one, which the operator may not have meant.
void NoteUnread(const Json& object, const std::string& section, std::set<std::string> known,
                Report& report) {
  size_t unread = 0;
  for (const auto& item : object.items()) {
    const std::string& name = item.key();
    if (known.count(name) != 0) continue;
    const auto meant = std::find_if(known.begin(), known.end(), [&name](const auto& key) {
      return ascii::SameIgnoringCase(key, name);
    });
    if (meant != known.end() && object.contains(*meant)) {
      report.problems.push_back(fmt::format(
          "{}{} differs from \"{}\" only in letter case: the plugin reads \"{}\" and ignores it.",
          section.empty() ? "" : "\"" + section + "\" -> ", Quoted(name), *meant, *meant));
    }
    if (++unread > kShownFindings) continue;
    report.notes.push_back(section.empty()
                               ? fmt::format("Nothing reads {}.", Quoted(name))
                               : fmt::format("Nothing reads {} in \"{}\".", Quoted(name), section));
  }
  if (unread > kShownFindings) {
    report.notes.push_back(fmt::format("Nothing reads {} more keys{}.", unread - kShownFindings,
                                       section.empty() ? "" : " in \"" + section + "\""));
  }
}

void CheckChatCommand(const std::string& name, Report& report) {
  const std::string registered = host::EngineName<char>(name);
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

// Whether a text is a brace format with one number, as "TooManyBoxes" is sent.
bool FormatsANumber(std::u16string_view text) {
  return host::FormatWithNumber(text, 1).has_value();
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

// `settings`: the "Mendwell" object, or null when there is none.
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
               !host::FormatWithoutArguments(std::u16string_view(units))) {
      report.problems.push_back(fmt::format(
          "{} has a stray brace: it is not a valid text with \"{{{{\" and \"}}}}\" for braces, so "
          "the plugin sends it exactly as written, doubled braces included.",
          path));
    }
  }
  NoteUnread(messages, std::string(kMessagesSection), std::move(known), report);
}

void CheckDocument(const Json& doc, const std::string& text, Report& report) {
  // The first value again, for the keys given twice in it.
  Reader reader(&report);
  Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, /*strict=*/false);
  for (std::string& problem : reader.DuplicateProblems()) {
    report.problems.push_back(std::move(problem));
  }

  const std::vector<std::string> refused = ConfigProblems(doc);
  for (const std::string& problem : refused) report.problems.push_back(problem + ".");
  if (!refused.empty()) report.refusal = refused.front();
  if (!doc.is_object()) return;

  if (const auto section = doc.find(kSettingsSection);
      section != doc.end() && section->is_object()) {
    CheckSettings(*section, report);
  }
  if (const auto messages = doc.find(kMessagesSection);
      messages != doc.end() && messages->is_object()) {
    // Looked at where it is, never copied: a copy is recursive, and a value may nest as deep as
    // the parser lets it.
    const auto section = doc.find(kSettingsSection);
    const bool settings = section != doc.end() && section->is_object();
    CheckMessages(*messages, settings ? &*section : nullptr, report);
  }
  std::set<std::string> sections;
  for (const KnownSection& known : kSections) sections.emplace(known.name);
  NoteUnread(doc, "", std::move(sections), report);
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

// Why a file that the plugin's rule refuses, or that did not open, cannot be opened; `error` is
// the system's number of a failed open, 0 when none was tried.
std::string WhyNotOpened(const std::filesystem::path& file, int error) {
  std::error_code ignored;
  const std::filesystem::file_status link = std::filesystem::symlink_status(file, ignored);
  const std::filesystem::file_status status = std::filesystem::status(file, ignored);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (std::filesystem::is_symlink(link)) return "it is a link to a file that is not there";
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
      return "there is no folder " + utf8::Utf8Name(folder);
    }
    return "there is no such file";
  }
  if (std::filesystem::is_directory(status)) return "it is a folder";
  if (!std::filesystem::is_regular_file(status)) return "it is no regular file (a pipe or device)";
  if (error != 0) return std::generic_category().message(error);
  return "the system did not say why";
}

// The check itself, the file read into `doc`; throws std::bad_alloc when the file cannot be held.
int Check(const std::filesystem::path& file, const std::string& name, Json& doc,
          std::ostream& out) {
  const auto cannot_open = [&](const std::string& refusal, int error) {
    out << name << ": cannot open it: " << WhyNotOpened(file, error)
        << ". The plugin logs \"Error reading config: " << refusal << "\" and does not load.\n";
    return 1;
  };
  // The plugin's own rule first: a FIFO is never opened.
  if (auto refusal = ConfigFileRefusal(file)) return cannot_open(*refusal, 0);
  // Text mode, as the plugin opens it; the bytes themselves are read apart for the checks.
  errno = 0;
  std::ifstream stream(file);
  std::ifstream bytes(file, std::ios::binary);
  if (!stream.is_open() || !bytes.is_open()) return cannot_open("Can't open config.json", errno);
  std::error_code size_error;
  if (const std::uintmax_t size = std::filesystem::file_size(file, size_error);
      !size_error && size > kLargestFile) {
    out << name << ": it holds " << size << " bytes, more than the " << kLargestFile
        << " (16 MiB) the checker reads: a config.json holds about a kilobyte, so this is not "
           "one. Nothing was checked.\n";
    return 2;
  }
  const std::string text{std::istreambuf_iterator<char>(bytes), {}};
  if (bytes.bad()) {
    out << name << ": cannot read it. A plugin that cannot read its config.json does not load.\n";
    return 1;
  }

  Report report;
  try {
    // As the plugin reads it, from a file opened as the plugin opens it.
    const std::string read{std::istreambuf_iterator<char>(stream), {}};
    if (auto ignored = ParseConfigText(read, doc)) report.problems.push_back(*ignored + ".");
  } catch (const Json::exception& error) {
    if (CheckEncoding(text, report)) ExplainParseError(text, report);
    report.refusal = error.what();
    Print(name, report, out);
    return 1;
  }
  CheckDocument(doc, text, report);
  Print(name, report, out);
  return report.problems.empty() ? 0 : 1;
}

}  // namespace

int CheckConfig(const std::filesystem::path& file, std::ostream& out) {
  // Names and texts from the file reach the operator's terminal: escaped, by the simulator's rule.
  console::TerminalSafeBuffer safe(out.rdbuf());
  std::ostream shown(&safe);
  const std::string name = utf8::Utf8Name(file);
  auto doc = std::make_unique<Json>();
  int status;
  try {
    status = Check(file, name, *doc, shown);
  } catch (const std::bad_alloc&) {
    // Left to the end of the program: the library frees a large document with memory of its
    // own, and without it a destructor would end the program. What was built of the report is
    // gone with the stack; these words need little memory.
    (void)doc.release();
    shown << name << ": there is not enough memory to read it whole, so nothing was checked; the "
          << "plugin would fail to read it too.\n";
    status = 2;
  }
  shown.flush();
  return status;
}

}  // namespace mendwell::checker
