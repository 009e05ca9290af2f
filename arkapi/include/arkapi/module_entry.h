// How the host calls a plugin module's entry: Windows' reasons and result rule on every platform.
#pragma once

namespace ArkApi::ModuleEntry {

// The reasons of the Windows library entry point.
constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;
constexpr unsigned long kThreadAttach = 2;
constexpr unsigned long kThreadDetach = 3;

#if !defined(_WIN32)
// A Linux module's one exported symbol. The host calls it after dlopen with kProcessAttach and
// before dlclose with kProcessDetach, as Windows calls DllMain. Zero from kProcessAttach fails the
// load: the host then calls it with kProcessDetach and closes the module, as Windows does.
using Function = int(void* module, unsigned long reason, void* reserved);
constexpr const char* kSymbol = "DllMain";
#endif

}  // namespace ArkApi::ModuleEntry
