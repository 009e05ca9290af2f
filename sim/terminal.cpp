// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#include "sim/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include <fmt/format.h>

#if defined(MENDWELL_SIM_EDITLINE)
#include <editline/readline.h>
#endif

#include "sim/line_input.h"
#include "sim/os.h"

namespace mendwell::sim {

bool StdinIsTerminal() { return os::IsTerminal(stdin); }
bool StderrIsTerminal() { return os::IsTerminal(stderr); }

namespace {

#if defined(MENDWELL_SIM_EDITLINE)
// One line from the editor; null at the end of input.
char* EditedLine(const std::string& prompt) {
  static const bool history_ready = [] {
    using_history();
    return true;
  }();
  (void)history_ready;
  return readline(prompt.c_str());
}

void KeepEdited(std::string& line, char* typed) {
  line = typed;
  std::free(typed);
  if (line.size() > kLongestLine) {
    throw InputError(
        fmt::format("the line is longer than {} bytes, the most a line may hold", kLongestLine));
  }
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
}
#endif

}  // namespace

bool PromptIsEdited() {
#if defined(MENDWELL_SIM_EDITLINE)
  return StdinIsTerminal();
#else
  return false;
#endif
}

bool ReadTypedLine(const std::string& prompt, std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  if (StdinIsTerminal()) {
    char* typed = EditedLine(prompt);
    if (typed == nullptr) return false;
    KeepEdited(line, typed);
    return true;
  }
#endif
  (void)prompt;
  return ReadLine(std::cin, line, 0);
}

bool ReadPromptLine(const std::string& prompt, std::string& line) {
#if defined(MENDWELL_SIM_EDITLINE)
  if (StdinIsTerminal()) {
    std::cout << std::flush;
    char* typed = EditedLine(prompt);
    // Ctrl-D leaves the cursor on the prompt's line: what the stop prints starts a line of its own.
    if (typed == nullptr) {
      std::cout << '\n' << std::flush;
      return false;
    }
    KeepEdited(line, typed);
    return true;
  }
#endif
  std::cout << prompt << std::flush;
  if (ReadLine(std::cin, line, 0)) return true;
  if (StdinIsTerminal()) std::cout << '\n' << std::flush;
  return false;
}

}  // namespace mendwell::sim
