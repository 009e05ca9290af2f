// What text may enter: script lines, saves and config files take UTF-8 only, and names no NUL.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mendwell::sim {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when none starts there: overlong
// forms, surrogates and code points beyond U+10FFFF are not well-formed.
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
  const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;  // the range the second byte must fall in
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // the surrogates U+D800..U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// The offset of the first byte that does not start a well-formed sequence; nothing for UTF-8.
inline std::optional<size_t> FirstNonUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = Utf8SequenceLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

// The offset of the first byte that no name of the world may hold: one that starts no
// well-formed UTF-8 sequence, or a NUL, at which the game's strings end (the rest of a name would
// be lost at its next edit, and saved that way).
inline std::optional<size_t> FirstUnfitByte(std::string_view text) {
  const std::optional<size_t> bad = FirstNonUtf8(text);
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos && (!bad || nul < *bad)) return nul;
  return bad;
}

}  // namespace mendwell::sim
