// What the save and the trace both read of the world's objects.
#pragma once

#include <cstdint>
#include <vector>

#include "standin/game.h"

namespace mendwell::sim {

inline bool Bit(uint32_t flags, uint32_t bit) { return ((flags >> bit) & 1u) != 0; }

// The items of the container's craft queue, in queue order; an entry no item answers is passed
// over.
std::vector<const UPrimalItem*> QueuedItems(const APrimalStructureItemContainer& container);

}  // namespace mendwell::sim
