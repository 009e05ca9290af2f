// The plugin's configuration: config.json, its typed settings and the player-facing texts.
#include "config/config.h"

#include <arkapi/api.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "config/validate.h"
#include "host/never_destroyed.h"

namespace mendwell {

namespace {

// The parser's error with what it quotes of the file cut: the refusal is one log line and one
// answer to the console or RCON. Still the library's kind of error, for those who tell a file
// that does not parse from one that is refused.
class QuotedInputCut : public nlohmann::json::exception {
 public:
  explicit QuotedInputCut(const nlohmann::json::parse_error& error)
      : nlohmann::json::exception(error.id, CutQuotedInput(error.what()).c_str()) {}
};

}  // namespace

nlohmann::json& PluginConfig() {
  // Never destroyed: see host::NeverDestroyed; Unload empties it.
  static host::NeverDestroyed<nlohmann::json> config;
  return config.Get();
}

void ReadConfig() {
  const std::string path = ArkApi::Tools::GetCurrentDir() + "/ArkApi/Plugins/Mendwell/config.json";
  if (auto refusal = ConfigFileRefusal(path)) throw std::runtime_error(*refusal);
  std::ifstream file(path);
  if (!file.is_open()) throw std::runtime_error("Can't open config.json");
  // Parsed and checked aside, so that a broken file leaves the working configuration whole.
  nlohmann::json parsed;
  try {
    file >> parsed;
  } catch (const nlohmann::json::parse_error& error) {
    throw QuotedInputCut(error);
  }
  // A file that reads but cannot work is refused like one that does not parse: used, it would
  // fail every chat command and sweep after a reload that reported success.
  if (auto problem = ValidateConfig(parsed)) throw std::runtime_error(*problem);
  PluginConfig() = std::move(parsed);
}

bool IsEnabled() { return PluginConfig()["Mendwell"]["Enabled"].get<bool>(); }

std::string ChatCommandName() {
  return PluginConfig()["Mendwell"]["ChatCommand"].get<std::string>();
}

bool IsOwnerOnly() {
  // Read through a const reference: a lookup must not add keys to the configuration.
  const nlohmann::json& config = PluginConfig();
  const nlohmann::json& section = config.at("Mendwell");
  const auto owner_only = section.find("OwnerOnly");
  return owner_only != section.end() && owner_only->get<bool>();
}

bool IsLoggingSwitches() {
  // Read through a const reference: a lookup must not add keys to the configuration.
  const nlohmann::json& config = PluginConfig();
  const nlohmann::json& section = config.at("Mendwell");
  const auto log_switches = section.find("LogSwitches");
  return log_switches != section.end() && log_switches->get<bool>();
}

std::optional<int64_t> MaxBoxesPerTeam() {
  // Read through a const reference: a lookup must not add keys to the configuration.
  const nlohmann::json& config = PluginConfig();
  const nlohmann::json& section = config.at("Mendwell");
  const auto cap = section.find("MaxBoxesPerTeam");
  if (cap == section.end()) return std::nullopt;
  // A cap beyond what a count can reach is no cap that matters, but still one.
  if (cap->is_number_unsigned() && cap->get<uint64_t>() >= 1) {
    return static_cast<int64_t>(std::min<uint64_t>(cap->get<uint64_t>(), INT64_MAX));
  }
  if (cap->is_number_integer() && cap->get<int64_t>() >= 1) return cap->get<int64_t>();
  throw std::runtime_error(
      "config.json: \"Mendwell\" -> \"MaxBoxesPerTeam\" must be a whole number of at least 1");
}

std::optional<double> SweepBudgetMs() {
  // Read through a const reference: a lookup must not add keys to the configuration.
  const nlohmann::json& config = PluginConfig();
  const auto section = config.is_object() ? config.find("Mendwell") : config.end();
  if (!config.is_object() || section == config.end() || !section->is_object()) {
    throw std::runtime_error("config.json: \"Mendwell\" is not an object");
  }
  const auto budget = section->find("SweepBudgetMs");
  if (budget == section->end()) return std::nullopt;
  if (budget->is_number()) {
    const double ms = budget->get<double>();
    if (std::isfinite(ms) && ms > 0) return ms;
  }
  throw std::runtime_error(
      "config.json: \"Mendwell\" -> \"SweepBudgetMs\" must be a positive number");
}

host::String GetMessage(const std::string& key) {
  const std::string text = PluginConfig()["Messages"].value(key, "No message");
  return host::String::FromWide(ArkApi::Tools::Utf8Decode(text));
}

}  // namespace mendwell
