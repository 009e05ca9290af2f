// The plugin's configuration: config.json, its typed settings and the player-facing texts.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/string.h"

namespace mendwell {

// The parsed config.json; null until a read first succeeds.
nlohmann::json& PluginConfig();

// Reads config.json below the host's current directory. Throws std::runtime_error ("Can't open
// config.json", or ValidateConfig's text for a file that parses but cannot work) or a JSON
// library's error (a parse error's text, with what it quotes cut by CutQuotedInput), and then
// leaves PluginConfig as it was.
void ReadConfig();

// "Mendwell" -> "Enabled"; throws the JSON library's type error when it is not a boolean.
bool IsEnabled();
// "Mendwell" -> "ChatCommand"; throws the JSON library's type error when it is not a string.
std::string ChatCommandName();
// "Mendwell" -> "OwnerOnly"; false when the key is absent.
bool IsOwnerOnly();
// "Mendwell" -> "LogSwitches"; false when the key is absent.
bool IsLoggingSwitches();
// "Mendwell" -> "MaxBoxesPerTeam", the most boxes one team may have tracked; none when the key is
// absent. Throws std::runtime_error when it is there but not a whole number of at least 1.
std::optional<int64_t> MaxBoxesPerTeam();
// "Mendwell" -> "SweepBudgetMs", the milliseconds one sweep may spend; none when the key is
// absent. Throws std::runtime_error when it is there but not a positive number.
std::optional<double> SweepBudgetMs();

// The text at "Messages" -> `key`, or "No message" when the key is absent.
host::String GetMessage(const std::string& key);

}  // namespace mendwell
