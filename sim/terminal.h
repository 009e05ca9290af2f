// What the program asks the platform directly: whether it talks to a terminal.
#pragma once

namespace mendwell::sim {

bool StdinIsTerminal();
bool StderrIsTerminal();

}  // namespace mendwell::sim
