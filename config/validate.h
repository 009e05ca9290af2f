// The check of a parsed config.json against every value the plugin reads, before it is used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mendwell {

// The sections of config.json and the settings the plugin reads under "Mendwell".
inline constexpr const char* kSectionKeys[] = {"Mendwell", "Messages"};
inline constexpr const char* kSettingKeys[] = {"Enabled",       "ChatCommand", "OwnerOnly",
                                               "SweepBudgetMs", "LogSwitches", "MaxBoxesPerTeam"};
// The five texts the plugin sends to players, under "Messages".
inline constexpr const char* kMessageKeys[] = {
    "Sender", "AimToStructure", "StructureCantRepairItems", "MendwellON", "MendwellOFF"};
// The text a player gets who may not switch a box; sent only with "OwnerOnly" true.
inline constexpr const char* kNotYourBoxKey = "NotYourBox";
// The text a player gets whose switch would put a team over "MaxBoxesPerTeam": a brace format
// with the cap as its one argument; sent only with the cap set.
inline constexpr const char* kTooManyBoxesKey = "TooManyBoxes";

// Why the file at `path` cannot be read as config.json, in the words the plugin logs; nothing
// when it is a regular file. Anything else is refused before it is opened: a folder reads as
// nothing, and a FIFO or a device would hold the server's start at the open.
std::optional<std::string> ConfigFileRefusal(const std::filesystem::path& path);

// Every reason why the plugin cannot work with `config`, in plain words naming the key, in the
// order of the file's layout; empty when it can.
std::vector<std::string> ConfigProblems(const nlohmann::json& config);

// The first of ConfigProblems, or nothing: what refuses a file at load and at reload.
std::optional<std::string> ValidateConfig(const nlohmann::json& config);

// How much of what the parser read last a refusal quotes: the refusal is one log line and one
// RCON answer, and an RCON client takes packets of 4 KB.
inline constexpr size_t kQuotedInputLimit = 200;

// A parse error's text with what it quotes from the file cut to kQuotedInputLimit characters,
// saying so: "last read: '\"aaa...' (cut at 200 characters)".
std::string CutQuotedInput(std::string_view message);

// How a key is named in a problem's text: `"Mendwell" -> "Enabled"`.
std::string KeyPath(std::string_view section, std::string_view key);

// How a value reads in a problem's text: `the string "true"`, `the number 1`, `an array`.
std::string DescribeValue(const nlohmann::json& value);

}  // namespace mendwell
