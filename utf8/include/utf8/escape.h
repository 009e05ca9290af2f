// The one rule of which characters of outside text (a name, a typed line) a log line or a terminal
// shows as an escape rather than raw, and how an escape is written.
#pragma once

#include <cstddef>
#include <string>

#include "utf8/utf8.h"

namespace mendwell::utf8 {

// C0 and C1 controls and DEL: they end lines, move the cursor and drive terminals.
constexpr bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Unicode's format characters (Cf: the direction embeddings, overrides and isolates, the
// zero-width joiners and spaces, the soft hyphen, the byte-order mark, the tags, ...) and the
// line and paragraph separators (Zl, Zp), as of Unicode 15.1. None shows a glyph of its own:
// some log viewers break a line at U+2028 or reorder the rest of it at U+202E, so raw in a log
// they can forge a line or hide a name behind another.
constexpr bool IsFormatOrSeparator(char32_t code) {
  constexpr struct {
    char32_t first;
    char32_t last;
  } kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& range : kRanges) {
    if (code < range.first) return false;
    if (code <= range.last) return true;
  }
  return false;
}

// Whether `code` reaches a log or a terminal as an escape: a control, a format character or a
// separator, or a lone surrogate (no character at all). Spaces (Zs) and everything else that
// shows a glyph are written as they are.
constexpr bool ShownEscaped(char32_t code) {
  return IsControl(code) || IsFormatOrSeparator(code) || IsSurrogate(code);
}

// Appends `code` escaped, "\u202E"; beyond U+FFFF as its UTF-16 pair, "\uDB40\uDC01", as JSON
// writes it.
inline void AppendEscape(std::string& out, char32_t code) {
  const auto unit = [&out](char32_t value) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(value >> shift) & 0xF];
  };
  if (code >= 0x10000) {
    unit(0xD800 + ((code - 0x10000) >> 10));
    unit(0xDC00 + ((code - 0x10000) & 0x3FF));
  } else {
    unit(code);
  }
}

}  // namespace mendwell::utf8
