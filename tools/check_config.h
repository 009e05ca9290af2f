// The operator's check of a config.json: read as the plugin reads it, every problem in words.
#pragma once

#include <filesystem>
#include <ostream>

namespace mendwell::checker {

// 0 when the plugin will run with the file as meant, 1 when it has problems, 2 when it could not
// be checked (larger than any config.json, or more than the memory there is). Everything written
// to `out` is escaped for a terminal (cli::TerminalSafe).
int CheckConfig(const std::filesystem::path& file, std::ostream& out);

}  // namespace mendwell::checker
