// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#include "host/format.h"

#include <utf8/escape.h>
#include <utf8/utf8.h>

#include <cstdint>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace mendwell::host {

// Runs reply texts through fmt, giving an empty optional when the format is malformed, and turns
// game names into escaped UTF-8 for the log. QuotedName limits a name's length and hands the part
// it keeps to LogText for escaping. The templates are defined here, so other files can link only
// the character types instantiated at the end.
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text) {
  try {
    return fmt::vformat(fmt::basic_string_view<Char>(text.data(), text.size()),
                        fmt::basic_format_args<fmt::buffer_context<Char>>{});
  } catch (const fmt::format_error&) {
    return std::nullopt;
  }
}

template <typename Char>
std::optional<std::basic_string<Char>> FormatWithNumber(std::basic_string_view<Char> text,
                                                        int64_t number) {
  try {
    // make_format_args refers to its argument, so `number` has to be a named variable; the
    // temporary store lasts until vformat returns.
    return fmt::vformat(fmt::basic_string_view<Char>(text.data(), text.size()),
                        fmt::make_format_args<fmt::buffer_context<Char>>(number));
  } catch (const fmt::format_error&) {
    return std::nullopt;
  }
}

template <typename Char>
std::string LogText(std::basic_string_view<Char> text) {
  std::string out;
  out.reserve(text.size());
  // NextCodePoint moves `at` past what it read, so the loop has no step of its own.
  for (size_t at = 0; at < text.size();) {
    const char32_t code = utf8::NextCodePoint(text, at);
    if (utf8::ShownEscaped(code)) {
      utf8::AppendEscape(out, code);
    } else if (code == '"' || code == '\\') {
      // A name a"b comes out as a\"b.
      out += '\\';
      out += static_cast<char>(code);
    } else {
      utf8::AppendCodePoint(out, code);
    }
  }
  return out;
}

template <typename Char>
std::string QuotedName(std::basic_string_view<Char> name) {
  // `cut` counts code units and `characters` code points, so they drift apart at the first
  // surrogate pair.
  size_t cut = 0;
  size_t characters = 0;
  while (cut < name.size() && characters < kQuotedNameCharacters) {
    utf8::NextCodePoint(name, cut);  // a surrogate pair is never split
    ++characters;
  }
  std::string quoted = '"' + LogText(name.substr(0, cut));
  if (cut == name.size()) return quoted + '"';
  // Counting resumes at the cut with `characters` already at the limit, so a name three characters
  // over it is reported as limit plus three.
  for (size_t at = cut; at < name.size(); ++characters) utf8::NextCodePoint(name, at);
  return fmt::format("{}...\" (cut at {} of {} characters)", quoted, kQuotedNameCharacters,
                     characters);
}

std::string QuotedName(std::string_view name) {
  // The converted string is a temporary that lives until this statement ends, which covers the
  // whole call.
  return QuotedName(std::u16string_view(utf8::ToUtf16<char16_t>(name)));
}

template std::optional<std::u16string> FormatWithoutArguments(std::u16string_view text);
template std::optional<std::wstring> FormatWithoutArguments(std::wstring_view text);
template std::optional<std::u16string> FormatWithNumber(std::u16string_view text, int64_t number);
template std::optional<std::wstring> FormatWithNumber(std::wstring_view text, int64_t number);
template std::string LogText(std::u16string_view text);
template std::string LogText(std::wstring_view text);
template std::string QuotedName(std::u16string_view name);
template std::string QuotedName(std::wstring_view name);

}  // namespace mendwell::host
