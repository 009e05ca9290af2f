// Says which msvcp140.dll a program of the build runs on, and fails unless it is the one its run
// asks for: Microsoft's, built from its sources, when MENDWELL_MSVCP140 names it; else wine's own.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <windows.h>

int main() {
  HMODULE runtime = GetModuleHandleW(L"msvcp140.dll");
  if (runtime == nullptr) {
    std::cerr << "msvcp140.dll is not loaded\n";
    return 1;
  }
  // Wine writes this mark of its own DLLs after their DOS header; a linked DLL has the DOS stub.
  const char kWineMark[] = "Wine builtin DLL";
  const bool wine = std::memcmp(reinterpret_cast<const char*>(runtime) + 0x40, kWineMark,
                                sizeof kWineMark - 1) == 0;
  const bool microsoft_wanted = std::getenv("MENDWELL_MSVCP140") != nullptr;
  std::cout << "msvcp140.dll here is " << (wine ? "wine's own" : "built from Microsoft's sources")
            << "; this run asks for "
            << (microsoft_wanted ? "the one built from Microsoft's sources" : "wine's own") << '\n';
  return wine == microsoft_wanted ? 1 : 0;
}
