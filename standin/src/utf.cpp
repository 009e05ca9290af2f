// UTF-8 and UTF-16 conversion for the stand-in; invalid input becomes U+FFFD.
#include "utf.h"

#include <utf8/utf8.h>

namespace standin {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

FCharString Utf8ToWide(std::string_view utf8) { return mendwell::utf8::ToUtf16<FChar>(utf8); }

std::string WideToUtf8(FCharView wide) {
  std::string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = static_cast<uint16_t>(wide[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size()) {
      const char32_t low = static_cast<uint16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    mendwell::utf8::AppendCodePoint(out, cp);
  }
  return out;
}

std::filesystem::path PathFromUtf8(std::string_view name) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

}  // namespace standin
