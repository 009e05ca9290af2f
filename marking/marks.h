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

// The one rule of a mark, for the sweep, the restore and the toggle alike: the marker anywhere in
// the description, in any letter case.
bool CarriesMarker(FCharView description);
bool CarriesMarker(APrimalStructureItemContainer* container);

// A box's name as players see it, for the log and the admin's list: the name the players gave it,
// else its description, either without the marks.
host::String ShownName(APrimalStructureItemContainer* container);

// The toggle's two writes: each sets the description from `description` and sends the box name.
// On puts the suffixes on; off takes every marker out of both, wherever it stands and in any
// letter case, with the suffix's separator where it has one, so that what answers "OFF" stays
// off after a restart. What players wrote around a marker stays.
void PutMarks(APrimalStructureItemContainer* container, const host::String& description);
void TakeMarksOff(APrimalStructureItemContainer* container, const host::String& description);

}  // namespace mendwell
