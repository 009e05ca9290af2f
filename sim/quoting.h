// How scripts write a text: in double quotes, with \" and \\ inside.
#pragma once

#include <string>
#include <string_view>

namespace mendwell::sim {

inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace mendwell::sim
