// The check of a parsed config.json against every value the plugin reads, before it is used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mendwell {

// The five texts the plugin sends to players, under "Messages".
inline constexpr const char* kMessageKeys[] = {
    "Sender", "AimToStructure", "StructureCantRepairItems", "MendwellON", "MendwellOFF"};

// Every reason why the plugin cannot work with `config`, in plain words naming the key, in the
// order of the file's layout; empty when it can.
std::vector<std::string> ConfigProblems(const nlohmann::json& config);

// The first of ConfigProblems, or nothing: what refuses a file at load and at reload.
std::optional<std::string> ValidateConfig(const nlohmann::json& config);

// How a value reads in a problem's text: `the string "true"`, `the number 1`, `an array`.
std::string DescribeValue(const nlohmann::json& value);

}  // namespace mendwell
