// What the program asks the platform directly: whether it talks to a terminal, and typed lines.
#pragma once

#include <string>

#include "tools/console.h"

namespace mendwell::sim {

bool StdinIsTerminal();
bool StderrIsTerminal();

// What goes to the operator's terminal, by the one rule our programs share: a player's or a box's
// name cannot retitle or clear the terminal. Wraps std::cout's and std::cerr's buffers.
using TerminalSafeBuffer = console::TerminalSafeBuffer;

// One line typed at the prompt, with line editing and history where the build has libedit, plain
// input elsewhere; false at the end of input. Throws InputError as ReadLine does.
bool ReadPromptLine(const std::string& prompt, std::string& line);

// As ReadPromptLine, for a reader on a thread of its own while the program's own thread prints:
// it writes nothing through std::cout. With line editing the prompt is the editor's; without
// (PromptIsEdited false) the caller prints it before the read.
bool PromptIsEdited();
bool ReadTypedLine(const std::string& prompt, std::string& line);

}  // namespace mendwell::sim
