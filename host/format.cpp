// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#include "host/format.h"

#include <utf8/utf8.h>

#include <cstdint>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace mendwell::host {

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
  const auto escaped = [&out](uint32_t unit) { out += fmt::format("\\u{:04X}", unit); };
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = static_cast<uint16_t>(text[i]);
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) {
      const uint32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0xD800 && code <= 0xDFFF)) {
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

template std::optional<std::u16string> FormatWithoutArguments(std::u16string_view text);
template std::optional<std::wstring> FormatWithoutArguments(std::wstring_view text);
template std::optional<std::u16string> FormatWithNumber(std::u16string_view text, int64_t number);
template std::optional<std::wstring> FormatWithNumber(std::wstring_view text, int64_t number);
template std::string LogText(std::u16string_view text);
template std::string LogText(std::wstring_view text);

}  // namespace mendwell::host
