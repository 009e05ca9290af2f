// The marks of a container switched on, in its description and its box name, and their rules.
#pragma once

#include <arkapi/api.h>

#include <array>
#include <string_view>

#include "host/string.h"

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

// Two rules read a mark. The sweep and the restore go by the marker anywhere in the description;
// the toggle goes by its own suffix, so that what it switched on it also switches off.
bool CarriesMarker(APrimalStructureItemContainer* container);
bool HasSwitchSuffix(const host::String& description);

// The toggle's two writes: each sets the description from `description` and sends the box name,
// with the suffixes put on, or taken off in any letter case (what answers "OFF" is off).
void PutMarks(APrimalStructureItemContainer* container, const host::String& description);
void TakeMarksOff(APrimalStructureItemContainer* container, const host::String& description);

}  // namespace mendwell
