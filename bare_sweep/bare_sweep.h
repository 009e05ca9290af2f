// The plugin's sweep as bare by-name calls, with none of the plugin's code around them, and its
// floor with every member resolved once: what the benchmarks set the plugin's cost against.
#pragma once

#include <arkapi/api.h>

#include <cstdint>

namespace mendwell::testing {

// Asks the game what the plugin's sweep asks of each of `count` entries, and to repair what
// passes, every member looked up by name at each use: the weak reference, the marker in the
// description, the inventory and whether it repairs, each item's three bits and two tests, the
// craft queue read once per box, and the repair.
void BareSweep(const FWeakObjectPtr* entries, int32_t count);

// The floor of resolving every member by name at each use: the same game calls as BareSweep,
// every member resolved once, from the first entry, which must be a live box whose inventory
// holds an item.
void FloorSweep(const FWeakObjectPtr* entries, int32_t count);

}  // namespace mendwell::testing
