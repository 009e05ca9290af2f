// The check of a parsed config.json against every value the plugin reads, before it is used.
#include "config/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <iterator>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <fmt/format.h>
#include <utf8/ascii.h>
#include <utf8/utf8.h>

#include "text/engine_name.h"
#include "text/format.h"

namespace mendwell {
namespace {

using Json = nlohmann::json;

// Long texts are cut in a problem's words, after this many characters; the key and the kind of
// value are what matter.
constexpr size_t kQuotedTextLimit = 40;

// Names are compared with their letter case, which is easy to miss.
std::string CaseHint(const Json& object, std::string_view key) {
  for (const auto& [name, value] : object.items()) {
    if (name != key && ascii::SameIgnoringCase(name, key)) {
      return fmt::format(" (there is \"{}\", but names must match in letter case)", name);
    }
  }
  return {};
}

std::string Missing(const std::string& path, const Json& object, std::string_view key) {
  return fmt::format("{} is missing{}", path, CaseHint(object, key));
}

std::string MissingKey(const Json& section, const KnownKey& key) {
  return fmt::format("{}: {}", Missing(KeyPath(key.section, key.name), section, key.name),
                     KeyText(key.absent, key));
}

// 5, not 5.0 or "5": the cap counts boxes.
bool IsWholeAtLeastOne(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() >= 1;
  return value.is_number_integer() && value.get<int64_t>() >= 1;
}

bool IsOfKind(KeyKind kind, const Json& value) {
  switch (kind) {
    case KeyKind::kSwitch:
      return value.is_boolean();
    case KeyKind::kPositiveNumber:
      return value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() > 0;
    case KeyKind::kWholeAtLeastOne:
      return IsWholeAtLeastOne(value);
    case KeyKind::kCommandName:
    case KeyKind::kSenderName:
    case KeyKind::kText:
    case KeyKind::kCountText:
      return value.is_string();
  }
  return false;
}

// Whether `value`, of the kind, can work: the rules of a kind beyond its JSON type.
bool Works(KeyKind kind, const Json& value) {
  switch (kind) {
    case KeyKind::kCommandName: {
      // As the host registers the name, and as it matches a line: by its first word.
      const std::string name = text::EngineName<char>(value.get_ref<const std::string&>());
      return !name.empty() && name.find(' ') == std::string::npos;
    }
    case KeyKind::kCountText:
      return !text::UnboundedField(
          std::u16string_view(utf8::ToUtf16<char16_t>(value.get_ref<const std::string&>())));
    default:
      return true;
  }
}

// Why `config` has no object `name`; nothing when it has.
std::optional<std::string> SectionProblem(const Json& config, std::string_view name) {
  if (!config.is_object()) {
    return fmt::format(
        "config.json must hold one object with \"Mendwell\" and \"Messages\", not {}",
        DescribeValue(config));
  }
  const auto section = config.find(name);
  if (section == config.end()) {
    const auto known = std::find_if(std::begin(kSections), std::end(kSections),
                                    [name](const KnownSection& s) { return s.name == name; });
    return fmt::format("{}: {}", Missing(fmt::format("\"{}\"", name), config, name),
                       known != std::end(kSections) ? known->absent : std::string_view());
  }
  if (!section->is_object()) {
    return fmt::format("\"{}\" must be an object, not {}", name, DescribeValue(*section));
  }
  return std::nullopt;
}

// The section's object; throws the check's words when there is none.
const Json& CheckedSection(const Json& config, std::string_view name) {
  if (auto problem = SectionProblem(config, name)) throw std::runtime_error(*problem);
  return *config.find(name);
}

}  // namespace

std::string KeyText(std::string_view text, const KnownKey& key, const Json* value) {
  return fmt::format(fmt::runtime(text), fmt::arg("key", KeyPath(key.section, key.name)),
                     fmt::arg("value", value != nullptr ? value->dump() : std::string()),
                     fmt::arg("default", kNoMessage), fmt::arg("widest", text::kWidestNumber));
}

std::optional<std::string> ValueProblem(const KnownKey& key, const Json& value) {
  if (!IsOfKind(key.kind, value)) {
    return fmt::format("{} must be {}, not {}", KeyPath(key.section, key.name), key.expected,
                       DescribeValue(value));
  }
  if (Works(key.kind, value)) return std::nullopt;
  return fmt::format("{} cannot be {}: {}", KeyPath(key.section, key.name), DescribeValue(value),
                     KeyText(key.refused, key, &value));
}

const Json* CheckedValue(const Json& config, const KnownKey& key) {
  const Json& section = CheckedSection(config, key.section);
  const auto value = section.find(key.name);
  if (value == section.end()) {
    if (key.required) throw std::runtime_error(MissingKey(section, key));
    return nullptr;
  }
  if (auto problem = ValueProblem(key, *value)) throw std::runtime_error(*problem);
  return &*value;
}

std::string CutQuotedInput(std::string_view message) {
  // The parser quotes what it read last, "last read: '...'", which may be the whole file.
  constexpr std::string_view kOpening = "last read: '";
  const size_t opening = message.find(kOpening);
  if (opening == std::string_view::npos) return std::string(message);
  const size_t start = opening + kOpening.size();
  // The quote ends where the message does, or before the parser's "; expected <token>", whose
  // names are the library's own: read from the end, as the quoted input may hold either text.
  constexpr std::string_view kTokens[] = {"<uninitialized>",
                                          "true literal",
                                          "false literal",
                                          "null literal",
                                          "string literal",
                                          "number literal",
                                          "'['",
                                          "'{'",
                                          "']'",
                                          "'}'",
                                          "':'",
                                          "','",
                                          "<parse error>",
                                          "end of input",
                                          "'[', '{', or a literal",
                                          "unknown token"};
  size_t end = std::string_view::npos;
  for (const std::string_view token : kTokens) {
    const std::string tail = fmt::format("'; expected {}", token);
    if (message.size() >= start + tail.size() && message.ends_with(tail)) {
      end = message.size() - tail.size();
      break;
    }
  }
  if (end == std::string_view::npos && message.size() > start && message.ends_with('\'')) {
    end = message.size() - 1;
  }
  if (end == std::string_view::npos) end = message.size();
  const std::string_view quoted = message.substr(start, end - start);
  // Counted in characters, so that the words stay UTF-8.
  const size_t cut = utf8::LengthOfCharacters(quoted, kQuotedInputLimit);
  if (cut == quoted.size()) return std::string(message);
  return fmt::format("{}{}...{} (cut at {} characters){}", message.substr(0, start),
                     quoted.substr(0, cut), message.substr(end, end < message.size() ? 1 : 0),
                     kQuotedInputLimit, message.substr(std::min(end + 1, message.size())));
}

namespace {

// The parser's error in ParseRefusal's words; still the library's kind of error, for those who
// tell a file that does not parse from one that is refused.
class Unparsed : public nlohmann::json::exception {
 public:
  Unparsed(const nlohmann::json::exception& error, std::string_view file)
      : nlohmann::json::exception(error.id, ParseRefusal(file, error.what()).c_str()) {}
};

}  // namespace

std::string ParseRefusal(std::string_view file, std::string_view what) {
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ...".
  std::string text = CutQuotedInput(what);
  if (const size_t id_end = text.find("] ");
      text.rfind("[json.exception.", 0) == 0 && id_end != std::string::npos) {
    text.erase(0, id_end + 2);
  }
  constexpr std::string_view kAt = "parse error at ";
  constexpr std::string_view kNowhere = "parse error: ";
  if (text.rfind(kAt, 0) == 0) {
    text.replace(0, kAt.size(), "at ");
  } else if (text.rfind(kNowhere, 0) == 0) {
    text.erase(0, kNowhere.size());
  }
  return fmt::format(
      "{} is not valid JSON{}{} (mendwell-check-config on the file says what to change)", file,
      text.rfind("at ", 0) == 0 ? " " : ": ", text);
}

std::string TextAfterValue(std::string_view text, size_t at) {
  const std::string_view before = text.substr(0, at);
  const size_t line_start = before.rfind('\n');
  const size_t column = line_start == std::string_view::npos ? at + 1 : at - line_start;
  return fmt::format(
      "There is more text after the end of the first JSON value, at line {}, column {}, {}: the "
      "plugin reads only the first value and ignores the rest",
      std::count(before.begin(), before.end(), '\n') + 1, column,
      text::QuotedName(text.substr(at)));
}

std::optional<std::string> ParseConfigText(std::string_view text, nlohmann::json& value,
                                           std::string_view file) {
  // Read in place: a copy of the text would need its size again.
  struct InPlace : std::streambuf {
    explicit InPlace(std::string_view text) {
      char* start = const_cast<char*>(text.data());
      setg(start, start, start + text.size());
    }
    size_t Read() const { return static_cast<size_t>(gptr() - eback()); }
  } buffer(text);
  std::istream in(&buffer);
  try {
    in >> value;
  } catch (const nlohmann::json::exception& error) {
    throw Unparsed(error, file);
  }
  const size_t rest = text.find_first_not_of(" \t\n\r", buffer.Read());
  if (rest == std::string_view::npos) return std::nullopt;
  return TextAfterValue(text, rest);
}

std::string KeyPath(std::string_view section, std::string_view key) {
  return fmt::format("\"{}\" -> \"{}\"", section, key);
}

std::string DescribeValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      // Counted in characters, so that the words stay UTF-8.
      const size_t cut = utf8::LengthOfCharacters(text, kQuotedTextLimit);
      if (cut == text.size()) return "the string " + Json(text).dump();
      return "the string " + Json(text.substr(0, cut)).dump() + "...";
    }
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return value.type_name();
  }
}

std::vector<std::string> ConfigProblems(const Json& config) {
  std::vector<std::string> problems;
  if (!config.is_object()) {
    problems.push_back(*SectionProblem(config, kSettingsSection));
    return problems;
  }
  for (const KnownSection& known : kSections) {
    if (auto problem = SectionProblem(config, known.name)) {
      problems.push_back(std::move(*problem));
      continue;
    }
    const Json& section = *config.find(known.name);
    for (const KnownKey& key : kKnownKeys) {
      if (key.section != known.name) continue;
      const auto value = section.find(key.name);
      if (value != section.end()) {
        if (auto problem = ValueProblem(key, *value)) problems.push_back(std::move(*problem));
      } else if (key.required || !CaseHint(section, key.name).empty()) {
        // An optional key in another letter case is a typing mistake that would quietly drop
        // what it sets, so it refuses the file as a required one's absence does.
        problems.push_back(MissingKey(section, key));
      }
    }
  }
  return problems;
}

std::optional<std::string> ValidateConfig(const Json& config) {
  std::vector<std::string> problems = ConfigProblems(config);
  if (problems.empty()) return std::nullopt;
  return std::move(problems.front());
}

std::optional<std::string> ConfigFileRefusal(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "Can't open config.json";
  if (!std::filesystem::is_regular_file(status)) {
    return "Can't open config.json: it is not a regular file";
  }
  return std::nullopt;
}

}  // namespace mendwell
