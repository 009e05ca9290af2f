// A module that is right: it exports the two calls the host makes after the loader's attach and
// before the loader's detach, "Plugin_Init" and "Plugin_Unload", and registers and withdraws a
// console command in each of those and in its entry.
#include <arkapi/api.h>

#include "broken_module.h"
#include "names.h"

#if defined(_WIN32)
#define PLUGIN_CALL extern "C" __declspec(dllexport)
#else
#define PLUGIN_CALL extern "C" __attribute__((visibility("default")))
#endif

namespace broken_module {
namespace {

void Add(const char* name) {
  FChar storage[16];
  ArkApi::GetCommands().AddConsoleCommand(Name(name, storage),
                                          [](APlayerController*, FString*, bool) {});
}

void Remove(const char* name) {
  FChar storage[16];
  ArkApi::GetCommands().RemoveConsoleCommand(Name(name, storage));
}

}  // namespace

bool Attach() {
  Add("broken.entry");
  return true;
}

void Detach() { Remove("broken.entry"); }

}  // namespace broken_module

PLUGIN_CALL void Plugin_Init() { broken_module::Add("broken.init"); }
PLUGIN_CALL void Plugin_Unload() { broken_module::Remove("broken.init"); }
