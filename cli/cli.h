// What our programs say to the operator's terminal and read from their command line, the same
// way on every platform: names escaped, arguments in UTF-8 (and paths, by utf8/path.h).
#pragma once

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace mendwell::cli {

// `text` as it may reach a terminal: every character that utf8::ShownEscaped names but the line
// end and the tab shown escaped ("\x1B", "\u009B", "\u202E"), so that a name in a file or a world
// can neither retitle or clear the terminal nor break or reorder a line of the trace. Escaping
// twice changes nothing.
std::string TerminalSafe(std::string_view text);

// A stream buffer that writes everything through TerminalSafe's rule, for the program's own
// std::cout and std::cerr.
class TerminalSafeBuffer : public std::streambuf {
 public:
  explicit TerminalSafeBuffer(std::streambuf* target) : target_(target) {}
  TerminalSafeBuffer(const TerminalSafeBuffer&) = delete;
  TerminalSafeBuffer& operator=(const TerminalSafeBuffer&) = delete;
  // What is left of a character cut short goes out as the bytes it is.
  ~TerminalSafeBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Put(char c);
  std::streambuf* target_;
  std::string pending_;  // the first bytes of a character of several bytes
};

// `text` as one line among others, such as an RCON client's command in the trace: TerminalSafe's
// rule, and the line end and every byte that is not UTF-8 shown as well ("\x0A", "\xFF"), so that
// it can neither forge a line of its own nor reach the terminal as bytes it would misread.
std::string OneLine(std::string_view text);

// A Windows command line split as Microsoft's C runtime splits it into argv (quotes, doubled
// quotes and backslashes before a quote), the program's name first.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

// The program's arguments after its name, in UTF-8. On Windows they come from the wide command
// line: main's argv holds them in the ANSI code page, with "?" for every character outside it.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace mendwell::cli
