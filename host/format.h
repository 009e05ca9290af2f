// Reply texts as brace formats without arguments, apart from anything that needs the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mendwell::host {

// `text` as a brace format without arguments ("{{" gives "{"); nothing when it is not one.
// Made for the engine's 16-bit characters (char16_t, or wchar_t on Windows).
template <typename Char>
std::optional<std::basic_string<Char>> FormatWithoutArguments(std::basic_string_view<Char> text);

}  // namespace mendwell::host
