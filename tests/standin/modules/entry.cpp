// The entry of each test module: attach runs its mistake and answers as it says, detach runs its
// withdrawal.
#include <arkapi/module_entry.h>

#include <type_traits>

#include "broken_module.h"

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == ArkApi::ModuleEntry::kProcessAttach) return broken_module::Attach() ? TRUE : FALSE;
  if (reason == ArkApi::ModuleEntry::kProcessDetach) broken_module::Detach();
  return TRUE;
}

#else

extern "C" __attribute__((visibility("default"))) int DllMain(void* /*module*/,
                                                              unsigned long reason,
                                                              void* /*reserved*/) {
  if (reason == ArkApi::ModuleEntry::kProcessAttach) return broken_module::Attach() ? 1 : 0;
  if (reason == ArkApi::ModuleEntry::kProcessDetach) broken_module::Detach();
  return 1;
}
static_assert(std::is_same_v<decltype(DllMain), ArkApi::ModuleEntry::Function>);

#endif
