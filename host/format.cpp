// Reply texts as brace formats without arguments, apart from anything that needs the host.
#include "host/format.h"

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

template std::optional<std::u16string> FormatWithoutArguments(std::u16string_view text);
template std::optional<std::wstring> FormatWithoutArguments(std::wstring_view text);

}  // namespace mendwell::host
