// The operator's check of a config.json: read as the plugin reads it, every problem in words.
#pragma once

#include <filesystem>
#include <ostream>

namespace mendwell::checker {

// 0 when the plugin will run with the file as meant, 1 otherwise.
int CheckConfig(const std::filesystem::path& file, std::ostream& out);

}  // namespace mendwell::checker
