// One run of the simulated server: on a root, from a script, the prompt or a pipe, RCON served.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace mendwell::sim {

// Each run returns its exit status; what the running server does is printed on standard output as
// it happens, and the errors go to `err`. Without a root, a temporary one is laid out and removed
// at the end.

// A script is read twice, a line at a time: once to parse it whole before the server starts, so
// that a mistake at its end runs none of it, and once to run it. Neither holds more than a line.
// `open` gives the script anew for each reading; `source` names it in errors, and `base` is the
// folder its files are named from.
int RunScript(const std::function<std::unique_ptr<std::istream>()>& open,
              const std::optional<std::filesystem::path>& root, const std::string& source,
              const std::filesystem::path& base, std::ostream& err);

// The commands typed at the prompt, with RCON served while the operator types when the root asks
// for it (or `rcon_port` in its place).
int RunPrompt(const std::optional<std::filesystem::path>& root, std::optional<uint16_t> rcon_port,
              std::ostream& err);

// Commands that arrive on a pipe, as a script's lines: each runs as soon as it has arrived, so
// that an endless pipe is served line by line. A line that cannot be parsed or carried out ends
// the run with exit status 2, as in a script. With RCON on (the root's GameUserSettings.ini, or
// `rcon_port` in its place), RCON is served while the next line is awaited.
int RunStream(std::istream& in, const std::optional<std::filesystem::path>& root, std::ostream& err,
              std::optional<uint16_t> rcon_port = std::nullopt);

}  // namespace mendwell::sim
