// mendwell-sim: a simulated dedicated server that hosts the plugin the way the real host does.
#include <iostream>
#include <string>
#include <vector>

#include "sim/app.h"
#include "sim/terminal.h"

int main(int argc, char** argv) {
  // Names from the world and the scripts reach the operator's terminal through these alone.
  // Never destroyed: the streams are flushed once more after main has returned.
  std::cout.rdbuf(new mendwell::sim::TerminalSafeBuffer(std::cout.rdbuf()));
  std::cerr.rdbuf(new mendwell::sim::TerminalSafeBuffer(std::cerr.rdbuf()));
  return mendwell::sim::RunSim(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
