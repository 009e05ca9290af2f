// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#pragma once

#include <streambuf>
#include <string>

namespace mendwell::sim {

bool StdinIsTerminal();
bool StderrIsTerminal();

// What goes to the operator's terminal, with every control character but the line end and the
// tab shown escaped ("\x1B", "\u009B"): a player's or a box's name cannot retitle or clear the
// terminal. Wraps the buffer of std::cout or std::cerr for the program's life.
class TerminalSafeBuffer : public std::streambuf {
 public:
  explicit TerminalSafeBuffer(std::streambuf* target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Put(char c);
  std::streambuf* target_;
  bool after_c2_ = false;  // the lead byte of a two-byte character that may be a C1 control
};

// One line typed at the prompt, with line editing and history where the build has libedit, plain
// input elsewhere; false at the end of input. Throws InputError as ReadLine does.
bool ReadPromptLine(const std::string& prompt, std::string& line);

}  // namespace mendwell::sim
