// mendwell-sim: a simulated dedicated server that hosts the plugin the way the real host does.
#include <iostream>
#include <string>
#include <vector>

#include "sim/app.h"
#include "sim/terminal.h"

int main(int argc, char** argv) {
  // Names from the world and the scripts reach the operator's terminal through these alone.
  static mendwell::sim::TerminalSafeBuffer out(std::cout.rdbuf());
  static mendwell::sim::TerminalSafeBuffer err(std::cerr.rdbuf());
  std::cout.rdbuf(&out);
  std::cerr.rdbuf(&err);
  return mendwell::sim::RunSim(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
