// Temporary files and folders of tests, fuzzers and benchmarks, and reading what a step threw.
#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mendwell::testing {

// A path below the temporary folder that nothing else uses, not even the other test processes
// that ctest runs side by side; nothing is made there.
std::filesystem::path UniqueTempPath(std::string_view prefix);

// A file holding `content` as bytes, removed at the end.
class TempFile {
 public:
  explicit TempFile(std::string_view content);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A path for a folder that does not exist yet; whatever is made there is removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadAll(const std::filesystem::path& file);
// Replaces the file's bytes with `bytes`; false when they could not all be written.
bool WriteAll(const std::filesystem::path& file, std::string_view bytes);

// `text` with the first `from` in it replaced by `to`.
inline std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

// `piece` `times` times over, such as a text of many characters of two bytes each.
inline std::string Repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The message of what `step` threw, or nothing when it returned.
template <typename Step>
std::optional<std::string> ErrorOf(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

}  // namespace mendwell::testing
