// ASCII's letter case, the one case rule of the host's names and of config.json's keys: A-Z and
// a-z alone, every other byte or unit as it is, in UTF-8 and in the engine's 16-bit text alike.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace mendwell::ascii {

template <typename Char>
constexpr Char Lower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// Whether the two are the same text but for ASCII's letter case.
template <typename Char>
constexpr bool SameIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](Char x, Char y) { return Lower(x) == Lower(y); });
}
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return SameIgnoringCase<char>(a, b);
}

}  // namespace mendwell::ascii
