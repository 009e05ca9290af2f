// mendwell-sim: a simulated dedicated server that hosts the plugin the way the real host does.
#include <iostream>
#include <string>
#include <vector>

#include "sim/app.h"

int main(int argc, char** argv) {
  return mendwell::sim::RunSim(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr);
}
