// The library entry: load when the host attaches the module, unload when it detaches it.
#include "plugin/lifecycle.h"

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      mendwell::AttachPlugin();
      break;
    case DLL_PROCESS_DETACH:
      mendwell::DetachPlugin();
      break;
    default:  // thread attach and detach
      break;
  }
  return TRUE;
}

#else

namespace {

// Constructed when the loader opens the library and destroyed when it closes it. The plugin's
// globals are made during Load, so they are destroyed after this, as on Windows.
struct Entry {
  Entry() { mendwell::AttachPlugin(); }
  ~Entry() { mendwell::DetachPlugin(); }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
} entry;

}  // namespace

#endif
