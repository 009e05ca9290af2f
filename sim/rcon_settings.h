// A server's RCON settings, read as the game reads them from its GameUserSettings.ini.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mendwell::sim {

// The game's own port when the file names none.
inline constexpr uint16_t kDefaultRconPort = 27020;

struct RconSettings {
  // Set when RCON is to listen; otherwise `off_because` says why not, for the start to say.
  bool enabled = false;
  std::string off_because;
  uint16_t port = kDefaultRconPort;
  std::string password;  // never printed
};

// <root>/ShooterGame/Saved/Config/WindowsServer/GameUserSettings.ini, on Linux as on Windows.
std::filesystem::path GameUserSettingsFile(const std::filesystem::path& root);

// `text` as a port: a whole number from `least` to 65535, nothing else.
std::optional<uint16_t> ParsePort(std::string_view text, uint16_t least);

// RCONEnabled, RCONPort and ServerAdminPassword of the [ServerSettings] section, whose names the
// game takes in any letter case, from the file's bytes as the game reads them (UTF-8, or UTF-16
// after its byte-order mark), RCONEnabled as the engine reads a boolean; RCON listens only when
// enabled with a password. A value that cannot be a port (or a file that cannot be read, in
// ReadRconSettings) keeps RCON off, saying which line it was, unless `port_override`
// (--rcon-port) takes the file's port's place.
RconSettings ParseRconSettings(std::string_view bytes,
                               std::optional<uint16_t> port_override = std::nullopt);
RconSettings ReadRconSettings(const std::filesystem::path& root,
                              std::optional<uint16_t> port_override = std::nullopt);

}  // namespace mendwell::sim
