// The config checker's text part: the file's encoding, its comments and commas after a last
// entry, told in plain words where the parser would only say where it stopped.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <utf8/utf8.h>

#include "config/validate.h"
#include "tools/check_config_parts.h"

namespace mendwell::checker {
namespace {

// Syntax problems explained one after the other before the check stops.
constexpr size_t kExplainedSyntaxProblems = 20;

// The library's text without its "[json.exception.parse_error.101] " prefix, with what it quotes
// of the file cut.
std::string Description(const std::string& what) {
  const std::string cut = CutQuotedInput(what);
  const size_t end = cut.find("] ");
  return end == std::string::npos ? cut : cut.substr(end + 2);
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

}  // namespace

void CheckText(const std::string& text, Report& report) {
  if (CheckEncoding(text, report)) ExplainParseError(text, report);
}

}  // namespace mendwell::checker
