// UTF-8 and UTF-16: which bytes are well-formed, what they say in the engine's 16-bit
// characters, how a character is written in UTF-8, and which character 16-bit units hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mendwell::utf8 {

// The length of the well-formed sequence at `at`, or 0 when none starts there: overlong forms,
// surrogates and code points beyond U+10FFFF are not well-formed.
inline size_t SequenceLength(std::string_view text, size_t at) {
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

// The offset of the first byte that starts no well-formed sequence; nothing for UTF-8.
inline std::optional<size_t> FirstInvalid(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

// How many bytes the first `characters` characters of `text` take, all of it when it has no more:
// the cut never falls inside a character, as a byte that continues one counts with it.
inline size_t LengthOfCharacters(std::string_view text, size_t characters) {
  size_t cut = 0;
  for (size_t counted = 0; cut < text.size(); ++cut) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
    if (counted++ == characters) break;
  }
  return cut;
}

// The code point of the well-formed sequence of `length` bytes (SequenceLength's) at `at`.
inline char32_t CodePointAt(std::string_view text, size_t at, size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  char32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
  }
  return code;
}

// `text` in UTF-16 units (char16_t, or wchar_t on Windows); each byte that starts no
// well-formed sequence becomes U+FFFD.
template <typename Char>
std::basic_string<Char> ToUtf16(std::string_view text) {
  std::basic_string<Char> units;
  units.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      units.push_back(static_cast<Char>(0xFFFD));
      ++at;
      continue;
    }
    char32_t code = CodePointAt(text, at, length);
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<Char>(0xD800 + (code >> 10)));
      units.push_back(static_cast<Char>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<Char>(code));
    }
    at += length;
  }
  return units;
}

// Whether `code` is one half of a UTF-16 surrogate pair: alone, it is no character.
constexpr bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// The code point of `units` that starts at `at`, and moves `at` past it: a surrogate pair is one
// code point, a lone surrogate comes back as itself (see IsSurrogate) for the caller to replace or
// escape. `at` must be below the size.
template <typename Char>
char32_t NextCodePoint(std::basic_string_view<Char> units, size_t& at) {
  const char32_t code = static_cast<uint16_t>(units[at++]);
  if (code >= 0xD800 && code <= 0xDBFF && at < units.size()) {
    const char32_t low = static_cast<uint16_t>(units[at]);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      ++at;
      return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return code;
}

// Appends `code` (a code point below U+110000) in UTF-8.
inline void AppendCodePoint(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// `units` (UTF-16: char16_t, or wchar_t on Windows) in UTF-8; a lone surrogate becomes U+FFFD.
template <typename Char>
std::string FromUtf16(std::basic_string_view<Char> units) {
  std::string out;
  out.reserve(units.size());
  for (size_t at = 0; at < units.size();) {
    const char32_t code = NextCodePoint(units, at);
    AppendCodePoint(out, IsSurrogate(code) ? 0xFFFD : code);
  }
  return out;
}

}  // namespace mendwell::utf8
