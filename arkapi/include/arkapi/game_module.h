// Where the game lies in the server process: the base that the host adds a game function's
// offset to, and so what it gives for a function name it does not know.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <link.h>
#endif

namespace ArkApi::GameModule {

// The server's own program, which holds the game; it never moves while the process runs.
inline uintptr_t Base() {
  static const uintptr_t base = [] {
#if defined(_WIN32)
    return reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
#else
    // The first object the loader reports is the program itself.
    uintptr_t first = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          *static_cast<uintptr_t*>(out) = info->dlpi_addr;
          return 1;
        },
        &first);
    return first;
#endif
  }();
  return base;
}

}  // namespace ArkApi::GameModule
