// How the simulator writes and reads a text: in double quotes as scripts write it, and without the
// blanks around it as scripts, typed lines and ini files are read.
#pragma once

#include <string>
#include <string_view>

namespace mendwell::sim {

// In double quotes, with \" and \\ inside.
inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Without the spaces, tabs and line ends at either end.
inline std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

}  // namespace mendwell::sim
