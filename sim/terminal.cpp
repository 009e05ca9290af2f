// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#include "sim/terminal.h"

#include <cstdlib>
#include <iostream>

#if defined(_WIN32)
#include <io.h>

#include <cstdio>
#else
#include <unistd.h>
#endif

#if defined(MENDWELL_SIM_EDITLINE)
#include <editline/readline.h>
#endif

namespace mendwell::sim {

bool StdinIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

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
