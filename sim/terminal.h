// Whether standard input is a terminal, the one thing the program asks the platform directly.
#pragma once

namespace mendwell::sim {

bool StdinIsTerminal();

}  // namespace mendwell::sim
