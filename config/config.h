// The plugin's configuration: config.json, its typed settings and the player-facing texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "config/keys.h"
#include "host/string.h"

namespace mendwell {

// The parsed config.json; null until a read first succeeds.
nlohmann::json& PluginConfig();

// Reads config.json below the host's current directory. Throws std::runtime_error ("Can't open
// config.json", or ValidateConfig's text for a file that parses but cannot work) or a JSON
// library's error (in ParseRefusal's words), and then leaves PluginConfig as it was. Text after
// the file's JSON value is logged as a warning, in TextAfterValue's words.
void ReadConfig();

// The typed settings and the texts, each read by its row of config/keys.h. Each throws
// std::runtime_error in the check's words for a document that ReadConfig would have refused.

// "Mendwell" -> "Enabled".
bool IsEnabled();
// "Mendwell" -> "ChatCommand".
std::string ChatCommandName();
// "Mendwell" -> "OwnerOnly"; false when the key is absent.
bool IsOwnerOnly();
// "Mendwell" -> "LogSwitches"; false when the key is absent.
bool IsLoggingSwitches();
// "Mendwell" -> "MaxBoxesPerTeam", the most boxes one team may have tracked; none when the key is
// absent.
std::optional<int64_t> MaxBoxesPerTeam();
// "Mendwell" -> "SweepBudgetMs", the milliseconds one sweep may spend; none when the key is
// absent.
std::optional<double> SweepBudgetMs();

// The text at "Messages" -> `key`, or kNoMessage when the key is absent.
host::String GetMessage(std::string_view key);
host::String GetMessage(const KnownKey& key);

}  // namespace mendwell
