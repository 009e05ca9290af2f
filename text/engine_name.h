// How a name given in bytes (a command's, from config.json) reaches the host, apart from the host.
#pragma once

#include <string>
#include <string_view>

namespace mendwell::text {

// Byte by byte up to the first NUL, "?" for each byte of 0x80 or above: the host compares names
// in its own characters, and a name is registered exactly as this makes it.
template <typename Char>
std::basic_string<Char> EngineName(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::basic_string<Char> name;
  name.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    name.push_back(byte < 0x80 ? static_cast<Char>(byte) : Char{'?'});
  }
  return name;
}

}  // namespace mendwell::text
