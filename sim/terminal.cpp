// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#include "sim/terminal.h"

#include <cstdlib>
#include <iostream>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#if defined(MENDWELL_SIM_EDITLINE)
#include <editline/readline.h>
#endif

namespace mendwell::sim {

namespace {

bool IsTerminal(FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace

bool StdinIsTerminal() { return IsTerminal(stdin); }
bool StderrIsTerminal() { return IsTerminal(stderr); }

bool ReadPromptLine(const std::string& prompt, std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  if (StdinIsTerminal()) {
    static const bool history_ready = [] {
      using_history();
      return true;
    }();
    (void)history_ready;
    std::cout << std::flush;
    char* typed = readline(prompt.c_str());
    if (typed == nullptr) return false;
    line = typed;
    std::free(typed);
    if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
    return true;
  }
#endif
  std::cout << prompt << std::flush;
  return static_cast<bool>(std::getline(std::cin, line));
}

}  // namespace mendwell::sim
