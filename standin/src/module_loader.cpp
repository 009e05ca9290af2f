// Opening and closing a plugin module with the platform's loader.
#include "module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace standin {

#if defined(_WIN32)

void* OpenModule(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr && error)
    *error = "LoadLibrary failed, error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}

void CloseModule(void* handle) { FreeLibrary(reinterpret_cast<HMODULE>(handle)); }

#else

void* OpenModule(const std::string& path, std::string* error) {
  // RTLD_NOW binds the module's undefined symbols here, so a missing one fails the load instead of
  // a later call; RTLD_LOCAL keeps its symbols from serving modules loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Copied at once, as a later dl call may overwrite dlerror's text.
  if (handle == nullptr && error) *error = dlerror();
  return handle;
}

void CloseModule(void* handle) { dlclose(handle); }

#endif

}  // namespace standin
