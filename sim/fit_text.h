// What text may enter: script lines, saves and config files take UTF-8 only, and names no NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <utf8/utf8.h>

namespace mendwell::sim {

// The offset of the first byte that no name of the world may hold: one that starts no
// well-formed UTF-8 sequence, or a NUL, at which the game's strings end (the rest of a name would
// be lost at its next edit, and saved that way).
inline std::optional<size_t> FirstUnfitByte(std::string_view text) {
  const std::optional<size_t> bad = utf8::FirstInvalid(text);
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos && (!bad || nul < *bad)) return nul;
  return bad;
}

}  // namespace mendwell::sim
