// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#include "text/format.h"

#include <utf8/escape.h>
#include <utf8/utf8.h>

#include <cstdint>

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace mendwell::text {

template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text) {
  try {
    return fmt::vformat(fmt::basic_string_view<Char>(text.data(), text.size()),
                        fmt::basic_format_args<fmt::buffer_context<Char>>{});
  } catch (const fmt::format_error&) {
    return std::nullopt;
  }
}

namespace {

// Whether the format options of a field (what follows its ':') write a plain number at most
// kWidestNumber characters wide: [[fill]align][sign]['0'][width]['d'].
template <typename Char>
bool IsPlainNumberFormat(std::basic_string_view<Char> options) {
  const auto is_align = [&options](size_t at) {
    return at < options.size() && (options[at] == '<' || options[at] == '>' || options[at] == '^');
  };
  size_t at = 0;
  // A fill of two units is a surrogate pair.
  const size_t fill = !options.empty() && options[0] >= 0xD800 && options[0] <= 0xDBFF ? 2 : 1;
  if (is_align(fill)) {
    at = fill + 1;
  } else if (is_align(0)) {
    at = 1;
  }
  if (at < options.size() && (options[at] == '+' || options[at] == '-' || options[at] == ' ')) ++at;
  if (at < options.size() && options[at] == '0') ++at;
  size_t width = 0;
  for (; at < options.size() && options[at] >= '0' && options[at] <= '9'; ++at) {
    width = width * 10 + static_cast<size_t>(options[at] - '0');
    if (width > kWidestNumber) return false;
  }
  if (at < options.size() && options[at] == 'd') ++at;
  return at == options.size();
}

}  // namespace

template <typename Char>
std::optional<std::basic_string<Char>> UnboundedField(std::basic_string_view<Char> text) {
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '{') continue;
    if (at + 1 < text.size() && text[at + 1] == '{') {
      ++at;
      continue;
    }
    // The field, with the fields nested in it ("{:{}}").
    size_t end = at + 1;
    for (int depth = 1; end < text.size() && depth > 0; ++end) {
      depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
    }
    const std::basic_string_view<Char> field = text.substr(at, end - at);
    const size_t colon = field.find(':');
    if (colon != std::basic_string_view<Char>::npos && field.back() == '}' &&
        !IsPlainNumberFormat(field.substr(colon + 1, field.size() - colon - 2))) {
      return std::basic_string<Char>(field);
    }
    at = end - 1;
  }
  return std::nullopt;
}

template <typename Char>
std::optional<std::basic_string<Char>> FormatWithNumber(std::basic_string_view<Char> text,
                                                        int64_t number) {
  if (UnboundedField(text)) return std::nullopt;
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
  for (size_t at = 0; at < text.size();) {
    const char32_t code = utf8::NextCodePoint(text, at);
    if (utf8::ShownEscaped(code)) {
      utf8::AppendEscape(out, code);
    } else if (code == '"' || code == '\\') {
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
  size_t cut = 0;
  size_t characters = 0;
  while (cut < name.size() && characters < kQuotedNameCharacters) {
    utf8::NextCodePoint(name, cut);  // a surrogate pair is never split
    ++characters;
  }
  std::string quoted = '"' + LogText(name.substr(0, cut));
  if (cut == name.size()) return quoted + '"';
  for (size_t at = cut; at < name.size(); ++characters) utf8::NextCodePoint(name, at);
  return fmt::format("{}...\" (cut at {} of {} characters)", quoted, kQuotedNameCharacters,
                     characters);
}

std::string QuotedName(std::string_view name) {
  return QuotedName(std::u16string_view(utf8::ToUtf16<char16_t>(name)));
}

template std::optional<std::u16string> FormatWithoutArguments(std::u16string_view text);
template std::optional<std::wstring> FormatWithoutArguments(std::wstring_view text);
template std::optional<std::u16string> UnboundedField(std::u16string_view text);
template std::optional<std::wstring> UnboundedField(std::wstring_view text);
template std::optional<std::u16string> FormatWithNumber(std::u16string_view text, int64_t number);
template std::optional<std::wstring> FormatWithNumber(std::wstring_view text, int64_t number);
template std::string LogText(std::u16string_view text);
template std::string LogText(std::wstring_view text);
template std::string QuotedName(std::u16string_view name);
template std::string QuotedName(std::wstring_view name);

}  // namespace mendwell::text
