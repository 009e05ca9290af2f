// UTF-8 and UTF-16 conversion for the stand-in; invalid input becomes U+FFFD.
#include "utf.h"

#include <utf8/utf8.h>

namespace standin {
namespace {

// Converts text between UTF-8 and the game's wide strings, and paths to and from UTF-8 names.
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

FCharString Utf8ToWide(std::string_view utf8) { return mendwell::utf8::ToUtf16<FChar>(utf8); }

std::string WideToUtf8(FCharView wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t at = 0; at < wide.size();) {
    // NextCodePoint moves `at` forward itself. A surrogate left without its pair has no UTF-8
    // form, so it is replaced.
    const char32_t code = mendwell::utf8::NextCodePoint(wide, at);
    mendwell::utf8::AppendCodePoint(out, mendwell::utf8::IsSurrogate(code) ? kReplacement : code);
  }
  return out;
}

std::filesystem::path PathFromUtf8(std::string_view name) {
  // A path built from char8_t is read as UTF-8 on every platform.
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

}  // namespace standin
