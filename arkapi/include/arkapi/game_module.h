// Where the game's code starts in the server process: what the host adds a game function's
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

// The host takes the server's own program, which holds the game, and adds the start of its code
// to the program's base: on Windows the BaseOfCode of the executable's optional header, on Linux
// the program's first executable segment. It never moves while the process runs.
inline uintptr_t CodeStart() {
  static const uintptr_t start = [] {
#if defined(_WIN32)
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.BaseOfCode;
#else
    // The first object the loader reports is the program itself.
    uintptr_t first = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
          for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
              *static_cast<uintptr_t*>(out) = info->dlpi_addr + segment.p_vaddr;
              break;
            }
          }
          return 1;
        },
        &first);
    return first;
#endif
  }();
  return start;
}

}  // namespace ArkApi::GameModule
