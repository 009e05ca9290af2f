// The library entry: load when the host attaches the module, unload when it detaches it.
#include "base/os.h"
#include "plugin/lifecycle.h"

namespace {

// False fails the load; the loader then detaches the module before it unmaps it. At the
// process's exit other threads are gone and may hold the game's locks, so the plugin calls
// nothing and gives nothing back; the process's end takes it all.
bool AttachOrDetach(unsigned long reason, bool process_exit) {
  switch (reason) {
    case ArkApi::ModuleEntry::kProcessAttach:
      return mendwell::AttachPlugin();
    case ArkApi::ModuleEntry::kProcessDetach:
      if (!process_exit) mendwell::DetachPlugin();
      return true;
    default:  // thread attach and detach
      return true;
  }
}

}  // namespace

MENDWELL_MODULE_ENTRY(AttachOrDetach)
