// UTF-8 and UTF-16 conversion for the stand-in; invalid input becomes U+FFFD.
#pragma once

#include <arkapi/api.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace standin {

FCharString Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(FCharView wide);

// Paths are named in UTF-8 on the stand-in's side, whatever the platform's narrow encoding (the
// ANSI code page on Windows, which has no room for most names).
std::filesystem::path PathFromUtf8(std::string_view name);
std::string Utf8Name(const std::filesystem::path& path);

}  // namespace standin
