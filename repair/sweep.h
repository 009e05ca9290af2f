// The timer callback: asks the game to repair the items of every switched-on container.
#pragma once

namespace mendwell {

void RepairSweep();

}  // namespace mendwell
