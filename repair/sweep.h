// The timer callback: asks the game to repair the items of every switched-on container.
#pragma once

#include <cstdint>

namespace mendwell {

void RepairSweep();

// Nanoseconds on a steady clock. The sweep reads it only when it has a time budget.
using SweepClock = int64_t (*)();
// Replaces the sweep's clock, for tests that step time by hand; null brings back the steady clock.
void SetSweepClock(SweepClock clock);

}  // namespace mendwell
