// The texts that mark a container as switched on, in its description and its box name.
#pragma once

#include <arkapi/api.h>

#include <array>
#include <string_view>

namespace mendwell {

inline constexpr std::string_view kDescriptionSuffix = " - Mendwell: ON";
inline constexpr std::string_view kBoxNameFormat = "{} Mendwell: ON";
inline constexpr std::string_view kBoxNameSuffix = " Mendwell: ON";
// What the restore and the sweep look for, letter case ignored.
inline constexpr std::string_view kMarkerText = "Mendwell: ON";
// The marker in the engine's characters, made once at compile time rather than at every search.
inline constexpr auto kMarkerChars = [] {
  std::array<FChar, kMarkerText.size()> chars{};
  for (size_t i = 0; i < kMarkerText.size(); ++i) chars[i] = static_cast<FChar>(kMarkerText[i]);
  return chars;
}();
inline constexpr FCharView kMarkerWide(kMarkerChars.data(), kMarkerChars.size());

}  // namespace mendwell
