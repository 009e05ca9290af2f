// What the stand-in asks of the platform, all of it: a plugin module with the platform's loader,
// entry point and exports included, which files of a plugin's folder are modules, and the host's
// code page. The rest of the stand-in is the same on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

// Maps the module and runs its entry's attach; null and the reason when the load fails, the
// entry's false result included (the loader then detaches and unmaps the module, as Windows does).
void* OpenModule(const std::string& path, std::string* error);
// Runs the entry's detach and unmaps the module.
void CloseModule(void* handle);
// Ends the module as the end of the process does: the entry's detach with a non-null reserved
// pointer, then the module's static destructors; the handle is gone after it.
void EndModule(void* handle);

// A function the module exports under `name`, as the host's optional "Plugin_Init" and
// "Plugin_Unload"; null when it has none.
using ExportedCall = void (*)();
ExportedCall FindExport(void* handle, const char* name);

// The files a plugin `name` of this platform's may be, in the order the host looks for them.
std::vector<std::string> ModuleFileNames(const std::string& name);
// The other platform's, which this program cannot load.
std::vector<std::string> ForeignModuleFileNames(const std::string& name);
// What such a module is: "a Windows module" here, "a Linux module" on Windows.
const char* ForeignModuleKind();

// This process's id, as the host's GetCurrentProcessId gives it.
unsigned long ProcessId();

// A UTF-8 name in the code page of the host's char functions: the ANSI code page on Windows, "?"
// for what it has no room for, as GetModuleFileNameA gives it; unchanged elsewhere.
std::string ToHostCodePage(std::string_view utf8);

}  // namespace standin
