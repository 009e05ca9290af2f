// Load and unload: the logger, the configuration, and the plugin's registrations with the host.
#pragma once

#include "repair/sweep.h"

namespace mendwell {

// Throws what reading the configuration or the chat command's name threw, after logging it and
// withdrawing whatever it had registered. The sweep reads `clock`; tests step it by hand.
void Load(SweepClock clock = &SteadyClock);
// Withdraws what the load registered and gives back what the plugin holds: the tracked list, the
// configuration and the logger (with the host's sinks) are empty after it.
void Unload();

// The library entry's side. No exception leaves either. A failed load (logged by Load) leaves
// nothing registered and answers false; detaching after it is harmless. At the process's exit the
// entry calls neither: nothing is withdrawn or given back then (base::NeverDestroyed).
bool AttachPlugin();
void DetachPlugin();

}  // namespace mendwell
