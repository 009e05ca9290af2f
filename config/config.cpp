// The plugin's configuration: config.json, its typed settings and the player-facing texts.
#include "config/config.h"

#include <arkapi/api.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "base/never_destroyed.h"
#include "config/validate.h"
#include "host/logger.h"

namespace mendwell {

nlohmann::json& PluginConfig() {
  // Never destroyed: see base::NeverDestroyed; Unload empties it.
  static base::NeverDestroyed<nlohmann::json> config;
  return config.Get();
}

void ReadConfig() {
  const std::string path = ArkApi::Tools::GetCurrentDir() + "/" + std::string(kConfigFile);
  if (auto refusal = ConfigFileRefusal(path)) throw std::runtime_error(*refusal);
  std::ifstream file(path);
  if (!file.is_open()) throw std::runtime_error("Can't open config.json");
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  // Parsed and checked aside, so that a broken file leaves the working configuration whole.
  nlohmann::json parsed;
  const std::optional<std::string> ignored = ParseConfigText(text, parsed);
  // A file that reads but cannot work is refused like one that does not parse: used, it would
  // fail every chat command and sweep after a reload that reported success.
  if (auto problem = ValidateConfig(parsed)) throw std::runtime_error(*problem);
  PluginConfig() = std::move(parsed);
  if (ignored) LogWarning(*ignored);
}

// Each read goes through a const reference, so that a lookup adds no key to the configuration,
// and through the check's own rule for its key, so that it never misreads a document.

bool IsEnabled() { return CheckedValue(PluginConfig(), keys::kEnabled)->get<bool>(); }

std::string ChatCommandName() {
  return CheckedValue(PluginConfig(), keys::kChatCommand)->get<std::string>();
}

namespace {

bool IsSwitchedOn(const KnownKey& key) {
  const nlohmann::json* value = CheckedValue(PluginConfig(), key);
  return value != nullptr && value->get<bool>();
}

}  // namespace

bool IsOwnerOnly() { return IsSwitchedOn(keys::kOwnerOnly); }

bool IsLoggingSwitches() { return IsSwitchedOn(keys::kLogSwitches); }

std::optional<int64_t> MaxBoxesPerTeam() {
  const nlohmann::json* cap = CheckedValue(PluginConfig(), keys::kMaxBoxesPerTeam);
  if (cap == nullptr) return std::nullopt;
  // A cap beyond what a count can reach is no cap that matters, but still one.
  if (cap->is_number_unsigned()) {
    return static_cast<int64_t>(std::min<uint64_t>(cap->get<uint64_t>(), INT64_MAX));
  }
  return cap->get<int64_t>();
}

std::optional<double> SweepBudgetMs() {
  const nlohmann::json* budget = CheckedValue(PluginConfig(), keys::kSweepBudgetMs);
  if (budget == nullptr) return std::nullopt;
  return budget->get<double>();
}

host::String GetMessage(std::string_view key) {
  const KnownKey* known = FindKnownKey(kMessagesSection, key);
  // A text the plugin does not send is read by the rule of its texts.
  const nlohmann::json* text =
      CheckedValue(PluginConfig(), known != nullptr ? *known : keys::Message(key));
  return host::String::FromWide(ArkApi::Tools::Utf8Decode(
      text != nullptr ? text->get_ref<const std::string&>() : std::string(kNoMessage)));
}

host::String GetMessage(const KnownKey& key) { return GetMessage(key.name); }

}  // namespace mendwell
