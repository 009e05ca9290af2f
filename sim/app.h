// The command line of mendwell-sim: the demo, scripts, the prompt, and check-config.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mendwell::sim {

// The program without its name; returns the exit status. Reports and errors go to `out` and
// `err`; what a running server does is printed on standard output as it happens.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Commands that arrive on a pipe, as a script's lines: each runs as soon as it has arrived, so
// that an endless pipe is served line by line. A line that cannot be parsed or carried out ends
// the run with exit status 2, as in a script. With RCON on (the root's GameUserSettings.ini, or
// `rcon_port` in its place), RCON is served while the next line is awaited.
int RunStream(std::istream& in, const std::optional<std::filesystem::path>& root, std::ostream& err,
              std::optional<uint16_t> rcon_port = std::nullopt);

}  // namespace mendwell::sim
