// The timer callback: asks the game to repair the items of every switched-on container.
#pragma once

#include <cstdint>
#include <optional>

namespace mendwell {

void RepairSweep();

// What the latest sweep did, for the status command.
struct SweepReport {
  bool ran = false;                 // false until a sweep has walked a list
  int32_t visited = 0;              // entries looked at
  int32_t repairs = 0;              // repairs asked of the game
  int64_t nanoseconds = 0;          // on the sweep's clock
  bool cut_short = false;           // the time budget ended it before the list did
  int32_t next = 0;                 // where the next sweep goes on, when cut short
  int32_t listed = 0;               // entries listed when it ended
  std::optional<double> budget_ms;  // its time budget, if it had one
};
const SweepReport& LastSweep();

// Nanoseconds on a steady clock: the sweep reads it at its start and end, and after each box
// when it has a time budget.
using SweepClock = int64_t (*)();
// Replaces the sweep's clock, for tests that step time by hand; null brings back the steady clock.
void SetSweepClock(SweepClock clock);

}  // namespace mendwell
