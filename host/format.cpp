// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#include "host/format.h"

#include <utf8/utf8.h>

#include <cstdint>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace mendwell::host {

// The argument set is empty, so a replacement field in the text makes fmt throw: "{}" gives
// nullopt, while "{{5}}" gives "{5}".
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text) {
  try {
    return fmt::vformat(fmt::basic_string_view<Char>(text.data(), text.size()),
                        fmt::basic_format_args<fmt::buffer_context<Char>>{});
  } catch (const fmt::format_error&) {
    return std::nullopt;
  }
}

// The format may leave the number out, so "Done" is valid and stays "Done"; "{} of {}" asks for a
// second argument and gives nullopt.
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithNumber(std::basic_string_view<Char> text,
                                                        int64_t number) {
  try {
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
  const auto escaped = [&out](char32_t unit) {
    out += fmt::format("\\u{:04X}", static_cast<uint32_t>(unit));
  };
  // The loop header has no step: NextCodePoint moves `at` past what it read.
  for (size_t at = 0; at < text.size();) {
    const char32_t code = utf8::NextCodePoint(text, at);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || utf8::IsSurrogate(code)) {
      escaped(code);
    } else if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else {
      utf8::AppendCodePoint(out, code);
    }
  }
  return out;
}

// The template bodies are in this file alone, so a character type links only if it is instantiated
// here.
template std::optional<std::u16string> FormatWithoutArguments(std::u16string_view text);
template std::optional<std::wstring> FormatWithoutArguments(std::wstring_view text);
template std::optional<std::u16string> FormatWithNumber(std::u16string_view text, int64_t number);
template std::optional<std::wstring> FormatWithNumber(std::wstring_view text, int64_t number);
template std::string LogText(std::u16string_view text);
template std::string LogText(std::wstring_view text);

}  // namespace mendwell::host
