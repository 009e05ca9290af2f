// Temporary files and folders of tests, fuzzers and benchmarks, and reading what a step threw.
#include "test_support/scratch.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace mendwell::testing {

std::filesystem::path UniqueTempPath(std::string_view prefix) {
  // The clock alone is not unique where two processes start within one of its ticks (as under
  // wine), and one would remove the other's files.
  static const std::string process_tag =
      std::to_string(std::random_device{}()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         (std::string(prefix) + "-" + process_tag + "-" + std::to_string(counter++));
}

TempFile::TempFile(std::string_view content) : path_(UniqueTempPath("mendwell-test-file")) {
  WriteAll(path_, content);
}

TempFile::~TempFile() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

TempDir::TempDir() : path_(UniqueTempPath("mendwell-test-dir")) {}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace mendwell::testing
