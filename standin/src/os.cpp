// What the stand-in asks of the platform: modules, their files, and the host's code page.
#include "os.h"

#include <arkapi/api.h>
#include <arkapi/module_entry.h>
#include <utf8/path.h>
#include <utf8/utf8.h>

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace standin {
namespace {

// The same words on both builds, so that scenarios read the same.
constexpr const char* kEntryFailed =
    "its entry point failed the load (error 1114, a DLL initialization routine failed)";
constexpr const char* kEntryThrew =
    "its entry point threw a C++ exception, which failed the load (error 0xE06D7363)";

// What the entry's reserved pointer is at the process's exit: anything but null.
int process_exit;
void* const kProcessExit = &process_exit;

}  // namespace

#if defined(_WIN32)

void* OpenModule(const std::string& path, std::string* error) {
  // Windows calls the entry itself, and detaches and unmaps the module when it answers false.
  // The path is UTF-8; the A function would read it in the ANSI code page.
  HMODULE module = LoadLibraryW(mendwell::utf8::PathFromUtf8(path).c_str());
  if (module == nullptr && error) {
    const DWORD code = GetLastError();
    // The loader stops an exception from DllMain and answers with its code.
    constexpr DWORD kCxxException = 0xE06D7363;
    *error = code == ERROR_DLL_INIT_FAILED ? std::string(kEntryFailed)
             : code == kCxxException       ? std::string(kEntryThrew)
                                           : "LoadLibrary failed, error " + std::to_string(code);
  }
  return reinterpret_cast<void*>(module);
}

void CloseModule(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }

void EndModule(void* handle) {
  // The entry point itself, as the loader calls it at the process's exit: for a module of
  // Microsoft's runtime, its startup code, which runs DllMain's detach and then the module's
  // static destructors. The DETACH that FreeLibrary sends after it must find nothing to do.
  auto* base = reinterpret_cast<const unsigned char*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (const DWORD start = nt->OptionalHeader.AddressOfEntryPoint; start != 0) {
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<uintptr_t>(base + start));
    try {
      entry(reinterpret_cast<HINSTANCE>(handle), DLL_PROCESS_DETACH, kProcessExit);
    } catch (...) {
      // The loader stops whatever the entry throws.
    }
  }
  FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

ExportedCall FindExport(void* handle, const char* name) {
  return reinterpret_cast<ExportedCall>(
      reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name)));
}

#else

namespace {

ArkApi::ModuleEntry::Function* EntryOf(void* handle) {
  return reinterpret_cast<ArkApi::ModuleEntry::Function*>(
      dlsym(handle, ArkApi::ModuleEntry::kSymbol));
}

enum class EntryAnswer { kTrue, kFalse, kThrew };

// The entry as Windows' loader calls it: whatever it throws ends at the loader, as a failure.
EntryAnswer CallEntry(ArkApi::ModuleEntry::Function* entry, void* handle, unsigned long reason,
                      void* reserved = nullptr) {
  try {
    return entry(handle, reason, reserved) != 0 ? EntryAnswer::kTrue : EntryAnswer::kFalse;
  } catch (...) {
    return EntryAnswer::kThrew;
  }
}

}  // namespace

void* OpenModule(const std::string& path, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error) *error = dlerror();
    return nullptr;
  }
  // A module without an entry loads, as a DLL without DllMain does.
  auto* entry = EntryOf(handle);
  if (entry == nullptr) return handle;
  if (const EntryAnswer attached = CallEntry(entry, handle, ArkApi::ModuleEntry::kProcessAttach);
      attached != EntryAnswer::kTrue) {
    CallEntry(entry, handle, ArkApi::ModuleEntry::kProcessDetach);
    dlclose(handle);
    if (error) *error = attached == EntryAnswer::kThrew ? kEntryThrew : kEntryFailed;
    return nullptr;
  }
  return handle;
}

void CloseModule(void* handle) {
  if (auto* entry = EntryOf(handle)) CallEntry(entry, handle, ArkApi::ModuleEntry::kProcessDetach);
  dlclose(handle);
}

ExportedCall FindExport(void* handle, const char* name) {
  return reinterpret_cast<ExportedCall>(dlsym(handle, name));
}

void EndModule(void* handle) {
  if (auto* entry = EntryOf(handle)) {
    CallEntry(entry, handle, ArkApi::ModuleEntry::kProcessDetach, kProcessExit);
  }
  dlclose(handle);
}

#endif

std::vector<std::string> ModuleFileNames(const std::string& name) {
#if defined(_WIN32)
  return {name + ".dll"};
#else
  return {"lib" + name + ".so", name + ".so"};
#endif
}

std::vector<std::string> ForeignModuleFileNames(const std::string& name) {
#if defined(_WIN32)
  return {"lib" + name + ".so", name + ".so"};
#else
  return {name + ".dll"};
#endif
}

const char* ForeignModuleKind() {
#if defined(_WIN32)
  return "a Linux module";
#else
  return "a Windows module";
#endif
}

unsigned long ProcessId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

std::string ToHostCodePage(std::string_view utf8) {
#if defined(_WIN32)
  const FCharString wide = mendwell::utf8::ToUtf16<FChar>(utf8);
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
#else
  return std::string(utf8);
#endif
}

}  // namespace standin
