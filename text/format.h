// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mendwell::text {

// `text` as a brace format without arguments ("{{" gives "{"); nothing when it is not one.
// Made for the engine's 16-bit characters (char16_t, or wchar_t on Windows).
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text);

// The most characters a number's field may take: the widest 64-bit number, its sign included.
inline constexpr size_t kWidestNumber = 20;

// The first replacement field of `text` that would write anything but a plain number ("{}",
// "{:d}", "{:>5}", "{:+}") at most kWidestNumber characters wide: a wider one (which could make a
// text of gigabytes), one with a precision or a width from an argument, or one of another form
// ("{:c}" writes a control character, "{:x}", "{:#}", "{:L}"). Nothing when there is none.
template <typename Char>
std::optional<std::basic_string<Char>> UnboundedField(std::basic_string_view<Char> text);

// `text` as a brace format with one argument, a number ("{} boxes at most"); nothing when it is
// not one, or has an UnboundedField.
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithNumber(std::basic_string_view<Char> text,
                                                        int64_t number);

// A name from the game as it may stand inside a log line's quotes: UTF-8, with every character
// utf8::ShownEscaped names (controls, format characters and separators, a lone surrogate) as
// \uXXXX, and '"' and '\\' escaped, so that a name neither ends the line nor quote early nor
// reaches the log raw.
template <typename Char>
std::string LogText(std::basic_string_view<Char> text);

// How many characters of a name an answer or a log line quotes: more than any name the game lets
// players type, few enough that fifty of them fit one RCON packet.
inline constexpr size_t kQuotedNameCharacters = 64;

// A name (a box's, a player's, a command's) as every answer and log line quotes it: in double
// quotes as LogText writes it, cut after kQuotedNameCharacters characters, and then saying so,
// `"Vault"`, `"Vaaa..." (cut at 64 of 300 characters)`.
template <typename Char>
std::string QuotedName(std::basic_string_view<Char> name);
// The same for a name in UTF-8, such as one from config.json.
std::string QuotedName(std::string_view name);

}  // namespace mendwell::text
