// What the plugin asks of the platform, all of it: where the game's code starts, and the module's
// entry in the form the platform's loader calls. The rest of the plugin is the same everywhere;
// the stand-in's host reads the code start here too, as the host and the plugin must agree on it.
#pragma once

#include <arkapi/module_entry.h>

#include <cstdint>
#include <type_traits>

namespace mendwell::base {

// Where the game's code starts in the server process, which the host adds a game function's
// offset to, and so gives for a function name it does not know: the server's own program's
// BaseOfCode on Windows, the program's first executable segment on Linux. It never moves while
// the process runs.
uintptr_t GameCodeStart();

// The module's entry for `reason` (ArkApi::ModuleEntry's); `process_exit` is a detach with a
// non-null reserved pointer. False fails an attach.
using ModuleEntryHandler = bool(unsigned long reason, bool process_exit);

}  // namespace mendwell::base

// Defines the module's entry point, which calls `handler` (a ModuleEntryHandler): Windows'
// DllMain, or on Linux the one symbol the host's loader looks for, of the same form.
#if defined(_WIN32)
#define MENDWELL_MODULE_ENTRY(handler)                                                       \
  extern "C" int __stdcall DllMain(void* /*module*/, unsigned long reason, void* reserved) { \
    static_assert(std::is_same_v<decltype(handler), ::mendwell::base::ModuleEntryHandler>);  \
    return handler(reason, reserved != nullptr) ? 1 : 0;                                     \
  }
#else
#define MENDWELL_MODULE_ENTRY(handler)                                                      \
  extern "C" __attribute__((visibility("default"))) int DllMain(                            \
      void* /*module*/, unsigned long reason, void* reserved) {                             \
    static_assert(std::is_same_v<decltype(handler), ::mendwell::base::ModuleEntryHandler>); \
    static_assert(std::is_same_v<decltype(DllMain), ::ArkApi::ModuleEntry::Function>);      \
    return handler(reason, reserved != nullptr) ? 1 : 0;                                    \
  }
#endif
