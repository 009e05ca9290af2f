// Opening and closing a plugin module with the platform's loader, entry point included.
#pragma once

#include <string>

namespace standin {

// Maps the module and runs its entry's attach; null and the reason when the load fails, the
// entry's false result included (the loader then detaches and unmaps the module, as Windows does).
void* OpenModule(const std::string& path, std::string* error);
// Runs the entry's detach and unmaps the module.
void CloseModule(void* handle);
// Ends the module as the end of the process does: the entry's detach with a non-null reserved
// pointer, then the module's static destructors; the handle is gone after it.
void EndModule(void* handle);

}  // namespace standin
