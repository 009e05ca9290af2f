// Reading a whole file: scripts, the files they copy into the root, and configs to check.
#include "sim/text_file.h"

#include <fstream>
#include <iterator>

namespace mendwell::sim {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return std::nullopt;  // the stream buffer throws on a read error
  }
}

}  // namespace mendwell::sim
