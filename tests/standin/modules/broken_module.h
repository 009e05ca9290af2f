// A plugin module for the stand-in's tests, most of them deliberately broken: what it does when it
// is attached and detached.
#pragma once

namespace broken_module {

// Runs in the module's attach; the mistake it makes is the module's reason to exist. False fails
// the load: the loader then detaches the module, as Windows does, before it unmaps it.
bool Attach();
// Runs in its detach, whatever the reason (an unload, the end of a failed attach, the process's
// exit): what it withdraws, if anything.
void Detach();

}  // namespace broken_module
