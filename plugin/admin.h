// The admin commands "Mendwell.List" and "Mendwell.Off".
#pragma once

#include <arkapi/api.h>

#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands.h"

namespace mendwell {

// At most this many boxes are listed one by one; the rest are counted in one line.
inline constexpr size_t kListedBoxes = 50;
// At most this many boxes are named in Off's log line; the rest are counted.
inline constexpr size_t kNamedBoxes = 10;

// The most bytes of UTF-8 the whole list takes, its line ends counted: one RCON packet's text
// (4086 bytes) holds it.
inline constexpr size_t kListBytes = 4000;

// One line per tracked box, in the order of the list, a box listed twice once: its name (cut as
// text::QuotedName cuts it), its team, its items and how many of them the game would repair. Then
// "and N more" past kListedBoxes, or where the next line would take the list past kListBytes;
// one line saying so for an empty list.
std::vector<std::string> ListLines();

// ListLines, one line each on the console.
Answer ListCommand(const CommandCall& call);
// "Mendwell.Off" as typed (the command's name first, then a team number or "all"): every tracked
// box of that team, or every box, switched off as the chat command would, the sweep's place kept
// on its entry; answers how many, or the usage for any other word. With switches logged, one line
// says who ran it and names the boxes it switched off.
Answer OffCommand(const CommandCall& call);

}  // namespace mendwell
