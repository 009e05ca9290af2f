// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#pragma once

#include <string>

namespace mendwell::sim {

bool StdinIsTerminal();
bool StderrIsTerminal();

// One line typed at the prompt, with line editing and history where the build has libedit, plain
// input elsewhere; false at the end of input.
bool ReadPromptLine(const std::string& prompt, std::string& line);

}  // namespace mendwell::sim
