// The command line of mendwell-sim: the demo, scripts, the prompt, bench and check-config.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mendwell::sim {

// The program without its name; returns the exit status. Reports and errors go to `out` and
// `err`; what a running server does is printed on standard output as it happens.
int RunSim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace mendwell::sim
