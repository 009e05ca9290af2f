// The check of a parsed config.json against every value the plugin reads, before it is used.
#include "config/validate.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

namespace mendwell {
namespace {

using Json = nlohmann::json;

// Long texts are cut in a problem's words; the key and the kind of value are what matter.
constexpr size_t kQuotedTextLimit = 40;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Names are compared with their letter case, which is easy to miss.
std::string CaseHint(const Json& object, const std::string& key) {
  for (const auto& [name, value] : object.items()) {
    if (name != key && Lower(name) == Lower(key)) {
      return fmt::format(" (there is \"{}\", but names must match in letter case)", name);
    }
  }
  return {};
}

std::string Missing(const std::string& path, const Json& object, const std::string& key) {
  return fmt::format("{} is missing{}", path, CaseHint(object, key));
}

// An optional key that is absent but written in another letter case: what the operator meant
// is not what the plugin would do.
void MissingInAnotherCase(const std::string& path, const Json& object, const std::string& key,
                          std::string_view consequence, std::vector<std::string>& problems) {
  if (const std::string hint = CaseHint(object, key); !hint.empty()) {
    problems.push_back(fmt::format("{} is missing{}: {}", path, hint, consequence));
  }
}

// 5, not 5.0 or "5": the cap counts boxes.
bool IsWholeAtLeastOne(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() >= 1;
  return value.is_number_integer() && value.get<int64_t>() >= 1;
}

void CheckMendwell(const Json& section, std::vector<std::string>& problems) {
  const auto enabled = section.find("Enabled");
  if (enabled == section.end()) {
    problems.push_back(Missing(KeyPath("Mendwell", "Enabled"), section, "Enabled") +
                       ": it must be true or false");
  } else if (!enabled->is_boolean()) {
    problems.push_back(fmt::format("{} must be true or false, not {}",
                                   KeyPath("Mendwell", "Enabled"), DescribeValue(*enabled)));
  }

  const auto command = section.find("ChatCommand");
  if (command == section.end()) {
    problems.push_back(Missing(KeyPath("Mendwell", "ChatCommand"), section, "ChatCommand") +
                       ": it must be the chat command's name, a string");
  } else if (!command->is_string()) {
    problems.push_back(fmt::format("{} must be a string, not {}",
                                   KeyPath("Mendwell", "ChatCommand"), DescribeValue(*command)));
  }

  // Optional: without it any player who aims at a box may switch it. The same name in another
  // letter case is a typing mistake that would quietly drop the rule, so it refuses the file.
  const auto owner_only = section.find("OwnerOnly");
  if (owner_only == section.end()) {
    MissingInAnotherCase(KeyPath("Mendwell", "OwnerOnly"), section, "OwnerOnly",
                         "the plugin would let any player switch any box", problems);
  } else if (!owner_only->is_boolean()) {
    problems.push_back(fmt::format("{} must be true or false, not {}",
                                   KeyPath("Mendwell", "OwnerOnly"), DescribeValue(*owner_only)));
  }

  // Optional: without it no switch is logged.
  const auto log_switches = section.find("LogSwitches");
  if (log_switches == section.end()) {
    MissingInAnotherCase(KeyPath("Mendwell", "LogSwitches"), section, "LogSwitches",
                         "the plugin would log no switch", problems);
  } else if (!log_switches->is_boolean()) {
    problems.push_back(fmt::format("{} must be true or false, not {}",
                                   KeyPath("Mendwell", "LogSwitches"),
                                   DescribeValue(*log_switches)));
  }

  // Optional: without it a team may switch on any number of boxes.
  const auto cap = section.find("MaxBoxesPerTeam");
  if (cap == section.end()) {
    MissingInAnotherCase(KeyPath("Mendwell", "MaxBoxesPerTeam"), section, "MaxBoxesPerTeam",
                         "the plugin would let a team switch on any number of boxes", problems);
  } else if (!IsWholeAtLeastOne(*cap)) {
    problems.push_back(fmt::format("{} must be a whole number of at least 1, not {}",
                                   KeyPath("Mendwell", "MaxBoxesPerTeam"), DescribeValue(*cap)));
  }

  // Optional: without it the sweep has no time budget.
  const auto budget = section.find("SweepBudgetMs");
  if (budget == section.end()) {
    MissingInAnotherCase(KeyPath("Mendwell", "SweepBudgetMs"), section, "SweepBudgetMs",
                         "the plugin would sweep without a time budget", problems);
  } else if (!(budget->is_number() && budget->get<double>() > 0)) {
    problems.push_back(fmt::format("{} must be a positive number of milliseconds, not {}",
                                   KeyPath("Mendwell", "SweepBudgetMs"), DescribeValue(*budget)));
  }
}

void CheckMessages(const Json& section, std::vector<std::string>& problems) {
  std::vector<std::string> keys(std::begin(kMessageKeys), std::end(kMessageKeys));
  keys.push_back(kNotYourBoxKey);
  keys.push_back(kTooManyBoxesKey);
  for (const std::string& key : keys) {
    const auto text = section.find(key);
    if (text == section.end()) {
      MissingInAnotherCase(KeyPath("Messages", key), section, key,
                           "players would read \"No message\" instead", problems);
    } else if (!text->is_string()) {
      problems.push_back(fmt::format("{} must be a string, not {}", KeyPath("Messages", key),
                                     DescribeValue(*text)));
    }
  }
}

}  // namespace

std::string CutQuotedInput(std::string_view message) {
  // The parser quotes what it read last, "last read: '...'", which may be the whole file.
  constexpr std::string_view kOpening = "last read: '";
  const size_t opening = message.find(kOpening);
  if (opening == std::string_view::npos) return std::string(message);
  const size_t start = opening + kOpening.size();
  size_t end = message.rfind("'; expected");
  if (end == std::string_view::npos || end < start) end = message.rfind('\'');
  if (end == std::string_view::npos || end < start) end = message.size();
  const std::string_view quoted = message.substr(start, end - start);
  // Counted in characters and cut at a character's start, so that the words stay UTF-8.
  size_t cut = 0;
  for (size_t characters = 0; cut < quoted.size(); ++cut) {
    if ((static_cast<unsigned char>(quoted[cut]) & 0xC0) == 0x80) continue;
    if (characters++ == kQuotedInputLimit) break;
  }
  if (cut == quoted.size()) return std::string(message);
  return fmt::format("{}{}...{} (cut at {} characters){}", message.substr(0, start),
                     quoted.substr(0, cut), message.substr(end, end < message.size() ? 1 : 0),
                     kQuotedInputLimit, message.substr(std::min(end + 1, message.size())));
}

std::string KeyPath(std::string_view section, std::string_view key) {
  return fmt::format("\"{}\" -> \"{}\"", section, key);
}

std::string DescribeValue(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::string: {
      const std::string& text = value.get_ref<const std::string&>();
      if (text.size() <= kQuotedTextLimit) return "the string " + Json(text).dump();
      // Cut at a character's start, so that the words stay UTF-8.
      size_t cut = kQuotedTextLimit;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      return "the string " + Json(text.substr(0, cut)).dump() + "...";
    }
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return value.type_name();
  }
}

std::vector<std::string> ConfigProblems(const Json& config) {
  std::vector<std::string> problems;
  if (!config.is_object()) {
    problems.push_back(
        fmt::format("config.json must hold one object with \"Mendwell\" and \"Messages\", not {}",
                    DescribeValue(config)));
    return problems;
  }

  const auto mendwell = config.find("Mendwell");
  if (mendwell == config.end()) {
    problems.push_back(Missing("\"Mendwell\"", config, "Mendwell") +
                       ": it must be an object with \"Enabled\" and \"ChatCommand\"");
  } else if (!mendwell->is_object()) {
    problems.push_back(
        fmt::format("\"Mendwell\" must be an object, not {}", DescribeValue(*mendwell)));
  } else {
    CheckMendwell(*mendwell, problems);
  }

  const auto messages = config.find("Messages");
  if (messages == config.end()) {
    problems.push_back(Missing("\"Messages\"", config, "Messages") +
                       ": it must be an object with the texts for players");
  } else if (!messages->is_object()) {
    problems.push_back(
        fmt::format("\"Messages\" must be an object, not {}", DescribeValue(*messages)));
  } else {
    CheckMessages(*messages, problems);
  }
  return problems;
}

std::optional<std::string> ValidateConfig(const Json& config) {
  std::vector<std::string> problems = ConfigProblems(config);
  if (problems.empty()) return std::nullopt;
  return std::move(problems.front());
}

std::optional<std::string> ConfigFileRefusal(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "Can't open config.json";
  if (!std::filesystem::is_regular_file(status)) {
    return "Can't open config.json: it is not a regular file";
  }
  return std::nullopt;
}

}  // namespace mendwell
