// A fresh stand-in host and game, a server root with config.json, and the allocator checked.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "standin/control.h"

namespace mendwell::testing {

inline constexpr std::string_view kConfig = R"({
  "Mendwell": {"Enabled": true, "ChatCommand": "/mendwell"},
  "Messages": {
    "Sender": "Mendwell",
    "AimToStructure": "Aim at a storage box",
    "StructureCantRepairItems": "This box cannot repair items",
    "MendwellON": "Automatic repair is ON",
    "MendwellOFF": "Automatic repair is OFF"
  }
})";

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes config.json where the plugin reads it; `text` is written as it stands.
  void WriteConfig(std::string_view text);
  void DeleteConfig();

  standin::Host& host_ = standin::host();
  standin::World& world_ = standin::world();
  std::filesystem::path root_;

  // Lines the plugin logger wrote, in order.
  std::vector<standin::LogLine> PluginLog() const;

 private:
  size_t live_blocks_at_start_ = 0;
};

}  // namespace mendwell::testing
