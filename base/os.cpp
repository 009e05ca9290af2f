// Where the game's code starts, on each platform.
#include "base/os.h"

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

namespace mendwell::base {
namespace {

uintptr_t ReadCodeStart() {
#if defined(_WIN32)
  // A null name asks for the program that started the process, even when this code runs from a
  // DLL.
  const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  // BaseOfCode is relative to the image base: 0x140000000 and 0x1000 give 0x140001000.
  return reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.BaseOfCode;
#else
  // The first object the loader reports is the program itself.
  uintptr_t first = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          // p_vaddr is relative to the load address: 0x1000 in a program loaded at 0x555555554000
          // gives 0x555555555000.
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            *static_cast<uintptr_t*>(out) = info->dlpi_addr + segment.p_vaddr;
            break;
          }
        }
        // Non-zero ends the walk, so no library's segment overwrites the program's.
        return 1;
      },
      &first);
  // Still 0 if the program has no executable segment.
  return first;
#endif
}

}  // namespace

uintptr_t GameCodeStart() {
  static const uintptr_t start = ReadCodeStart();
  return start;
}

}  // namespace mendwell::base
