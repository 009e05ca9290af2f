// Reply texts as brace formats, and game names as log text, apart from anything that needs the
// host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mendwell::host {

// `text` as a brace format without arguments ("{{" gives "{"); nothing when it is not one.
// Made for the engine's 16-bit characters (char16_t, or wchar_t on Windows).
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text);

// `text` as a brace format with one argument, a number ("{} boxes at most"); nothing when it is
// not one.
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithNumber(std::basic_string_view<Char> text,
                                                        int64_t number);

// A name from the game as it may stand inside a log line's quotes: UTF-8, with control characters
// (and a lone surrogate) as \uXXXX, and '"' and '\\' escaped, so that a name neither ends the
// line nor quote early nor reaches the log raw.
template <typename Char>
std::string LogText(std::basic_string_view<Char> text);

}  // namespace mendwell::host
