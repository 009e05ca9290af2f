// The simulator's save at scale, for the benchmark program.
#pragma once

#include <functional>
#include <string>

namespace mendwell::bench {

void RegisterWorldLoads(bool quick);
// `find` gives a registered case's nanoseconds per unit, or null.
void PrintWorldLoads(const std::function<const double*(const std::string&)>& find);

}  // namespace mendwell::bench
