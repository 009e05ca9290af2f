// The library entry: load when the host attaches the module, unload when it detaches it.
#include <arkapi/module_entry.h>

#include <type_traits>

#include "plugin/lifecycle.h"

namespace {

// False fails the load; the loader then detaches the module before it unmaps it. A detach with a
// non-null `reserved` is the process's exit: other threads are gone and may hold the game's
// locks, so the plugin calls nothing and gives nothing back; the process's end takes it all.
bool AttachOrDetach(unsigned long reason, const void* reserved) {
  switch (reason) {
    case ArkApi::ModuleEntry::kProcessAttach:
      return mendwell::AttachPlugin();
    case ArkApi::ModuleEntry::kProcessDetach:
      if (reserved == nullptr) mendwell::DetachPlugin();
      return true;
    default:  // thread attach and detach
      return true;
  }
}

}  // namespace

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved) {
  return AttachOrDetach(reason, reserved) ? TRUE : FALSE;
}

#else

// The host's Linux loader calls this as Windows calls DllMain; it is the module's only export.
extern "C" __attribute__((visibility("default"))) int DllMain(void* /*module*/,
                                                              unsigned long reason,
                                                              void* reserved) {
  return AttachOrDetach(reason, reserved) ? 1 : 0;
}
static_assert(std::is_same_v<decltype(DllMain), ArkApi::ModuleEntry::Function>);

#endif
