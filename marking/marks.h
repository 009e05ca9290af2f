// The texts that mark a container as switched on, in its description and its box name.
#pragma once

#include <string_view>

namespace mendwell {

inline constexpr std::string_view kDescriptionSuffix = " - Mendwell: ON";
inline constexpr std::string_view kBoxNameFormat = "{} Mendwell: ON";
inline constexpr std::string_view kBoxNameSuffix = " Mendwell: ON";
// What the restore and the sweep look for, letter case ignored.
inline constexpr std::string_view kMarkerText = "Mendwell: ON";

}  // namespace mendwell
