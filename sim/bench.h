// mendwell-sim bench: the plugin's sweep timed on a world of the operator's size.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mendwell::sim {

// The arguments after "bench"; returns the exit status (2 for arguments it cannot take).
int RunBench(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

inline constexpr const char* kBenchUsage =
    "  mendwell-sim bench [--boxes N] [--items M] [--damaged P] [--sweeps S]\n"
    "      times the plugin's sweep over N storage boxes (1000) of M items (300), P percent of\n"
    "      them damaged (10), over S rounds (5) of a sweep that repairs and one that finds every\n"
    "      item whole\n";

}  // namespace mendwell::sim
