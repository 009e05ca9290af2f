// Paths named in UTF-8, whatever the platform's code page (the ANSI code page on Windows,
// which has no room for most names): for the stand-in, the simulator and the checker alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mendwell::utf8 {

// The path that the UTF-8 `name` names.
inline std::filesystem::path PathFromUtf8(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The name of `path` in UTF-8.
inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace mendwell::utf8
