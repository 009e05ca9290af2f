// Reading a whole file: scripts, the files they copy into the root, and configs to check.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mendwell::sim {

// The bytes of a regular file; nothing when it is missing, a directory, or unreadable.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file);

}  // namespace mendwell::sim
