// A server's RCON settings, read as the game reads them from its GameUserSettings.ini.
#include "sim/rcon_settings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "cli/cli.h"
#include "sim/text.h"
#include "utf8/ascii.h"
#include "utf8/utf8.h"

namespace mendwell::sim {
namespace {

namespace fs = std::filesystem;

// The game takes the section's and the settings' names in any letter case.
bool SameWord(std::string_view a, std::string_view b) { return ascii::SameIgnoringCase(a, b); }

// A boolean as the engine reads one: True, Yes or On in any letter case, or else a number that is
// not 0 (read as atoi reads it: blanks, a sign, then digits, anything after them ignored).
bool EngineBool(std::string_view text) {
  if (SameWord(text, "True") || SameWord(text, "Yes") || SameWord(text, "On")) return true;
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  size_t end = at;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return text.substr(at, end - at).find_first_not_of('0') != std::string_view::npos;
}

// The bytes of the file as the text the game reads from them: UTF-16 in either byte order when it
// starts with its byte-order mark (and has a whole number of units), else UTF-8 with or without
// its mark.
std::string IniText(std::string_view bytes) {
  const auto starts = [bytes](std::string_view mark) { return bytes.starts_with(mark); };
  const bool little = starts("\xFF\xFE");
  if ((little || starts("\xFE\xFF")) && bytes.size() % 2 == 0) {
    std::u16string units;
    units.reserve(bytes.size() / 2 - 1);
    for (size_t at = 2; at < bytes.size(); at += 2) {
      const auto first = static_cast<unsigned char>(bytes[at]);
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      units.push_back(
          static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second));
    }
    return utf8::FromUtf16(std::u16string_view(units));
  }
  if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return std::string(bytes);
}

}  // namespace

// The parse must succeed and also end at the last character: 27k stops after 27 and is refused,
// while empty text, a sign or a leading blank fails at once. 70000 still fits the unsigned and
// falls to the range check, which must come before the narrowing cast would turn it into 4464.
std::optional<uint16_t> ParsePort(std::string_view text, uint16_t least) {
  unsigned port = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || at != text.data() + text.size() || port < least || port > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(port);
}

fs::path GameUserSettingsFile(const fs::path& root) {
  return root / "ShooterGame" / "Saved" / "Config" / "WindowsServer" / "GameUserSettings.ini";
}

RconSettings ParseRconSettings(std::string_view bytes, std::optional<uint16_t> port_override) {
  const std::string text = IniText(bytes);
  std::string_view ini = text;
  RconSettings settings;
  std::optional<bool> enabled;
  std::optional<std::string> password;
  std::string port_problem;
  bool in_section = false;
  int number = 0;
  while (!ini.empty()) {
    ++number;
    const size_t end = ini.find('\n');
    const std::string_view raw = ini.substr(0, end);
    ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      in_section = SameWord(line, "[ServerSettings]");
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // A later line of the same name wins, as it does in the game.
    if (SameWord(key, "RCONEnabled")) {
      enabled = EngineBool(value);
    } else if (SameWord(key, "RCONPort")) {
      if (const std::optional<uint16_t> port = ParsePort(value, 1)) {
        port_problem.clear();
        settings.port = *port;
      } else {
        port_problem = fmt::format("line {}: RCONPort is {}, not a port from 1 to 65535", number,
                                   cli::OneLine(value));
      }
    } else if (SameWord(key, "ServerAdminPassword")) {
      password = std::string(value);
    }
  }
  if (port_override) {
    settings.port = *port_override;
    port_problem.clear();
  }
  if (!enabled.value_or(false)) {
    settings.off_because = "[ServerSettings] has no RCONEnabled=True";
  } else if (password.value_or("").empty()) {
    settings.off_because = "RCONEnabled=True, but [ServerSettings] has no ServerAdminPassword";
  } else if (!port_problem.empty()) {
    settings.off_because = port_problem;
  } else {
    settings.enabled = true;
    settings.password = *password;
  }
  return settings;
}

RconSettings ReadRconSettings(const fs::path& root, std::optional<uint16_t> port_override) {
  const fs::path file = GameUserSettingsFile(root);
  // As the operator finds it below the root.
  const std::string name = GameUserSettingsFile({}).generic_string();
  std::error_code error;
  if (!fs::exists(file, error)) {
    RconSettings settings;
    settings.off_because = fmt::format("there is no {}", name);
    return settings;
  }
  // The game's file is a few lines; a bigger one is no settings file to read whole.
  if (fs::file_size(file, error) > (size_t{1} << 20) || error) {
    RconSettings settings;
    settings.off_because =
        fmt::format("{} is not a settings file (over 1 MiB, or unreadable)", name);
    return settings;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open leaves the stream failed but not at its end, which is caught here before its
  // empty text could pass for an empty file.
  if (!in && !in.eof()) {
    RconSettings settings;
    settings.off_because = fmt::format("{} cannot be read", name);
    return settings;
  }
  RconSettings settings = ParseRconSettings(text, port_override);
  if (!settings.enabled) settings.off_because = fmt::format("{}: {}", name, settings.off_because);
  return settings;
}

}  // namespace mendwell::sim
