// A deliberately broken plugin module for the tests: what it does when it is attached.
#pragma once

namespace broken_module {

// Runs in the module's attach; the mistake it makes is the module's reason to exist.
void Attach();
// Runs in its detach: what it withdraws, if anything.
void Detach();

}  // namespace broken_module
