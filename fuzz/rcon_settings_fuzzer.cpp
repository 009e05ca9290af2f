// Fuzzes the reader of GameUserSettings.ini: any bytes give settings, or a reason for RCON to be
// off that is one line of text, and a text reads the same whether it is saved in UTF-8 with or
// without its byte-order mark or in UTF-16 of either order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "sim/rcon_settings.h"
#include "utf8/utf8.h"

namespace {

using mendwell::sim::RconSettings;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool Same(const RconSettings& a, const RconSettings& b) {
  return a.enabled == b.enabled && a.off_because == b.off_because && a.port == b.port &&
         a.password == b.password;
}

std::string Utf16(std::string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : mendwell::utf8::ToUtf16<char16_t>(text)) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sim = mendwell::sim;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RconSettings settings = sim::ParseRconSettings(text);
  Check(settings.enabled == settings.off_because.empty());
  if (settings.enabled) Check(!settings.password.empty() && settings.port >= 1);
  Check(mendwell::cli::OneLine(settings.off_because) == settings.off_because);

  // A text that is UTF-8 and starts with no mark of its own, saved the other ways.
  if (mendwell::utf8::FirstInvalid(text) || text.starts_with("\xEF\xBB\xBF")) return 0;
  Check(Same(sim::ParseRconSettings("\xEF\xBB\xBF" + std::string(text)), settings));
  Check(Same(sim::ParseRconSettings(Utf16(text, true)), settings));
  Check(Same(sim::ParseRconSettings(Utf16(text, false)), settings));
  return 0;
}
