// A complete, valid config.json, the ground that tests, fuzzers and benchmarks start from.
#pragma once

#include <string_view>

namespace mendwell::testing {

inline constexpr std::string_view kConfig = R"({
  "Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"},
  "Messages": {
    "Sender": "Mendwell",
    "AimToStructure": "Aim at a storage box",
    "StructureCantRepairItems": "This box cannot repair items",
    "MendwellON": "Automatic repair is ON",
    "MendwellOFF": "Automatic repair is OFF",
    "NotYourBox": "Not your box"
  }
})";

}  // namespace mendwell::testing
