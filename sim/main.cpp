// mendwell-sim: a simulated dedicated server that hosts the plugin the way the real host does.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "sim/app.h"
#include "sim/terminal.h"

int main(int argc, char** argv) {
  // Names from the world and the scripts reach the operator's terminal through these alone.
  // Never destroyed: the streams are flushed once more after main has returned.
  std::cout.rdbuf(new mendwell::sim::TerminalSafeBuffer(std::cout.rdbuf()));
  std::cerr.rdbuf(new mendwell::sim::TerminalSafeBuffer(std::cerr.rdbuf()));
  // In UTF-8 on every platform: Windows' argv holds the ANSI code page, "?" for what it lacks.
  return mendwell::sim::RunSim(mendwell::cli::Arguments(argc, argv), std::cout, std::cerr);
}
