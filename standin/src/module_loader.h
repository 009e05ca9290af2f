// Opening and closing a plugin module with the platform's loader.
#pragma once

#include <string>

namespace standin {

// The module's entry runs inside: load on open, unload on close.
void* OpenModule(const std::string& path, std::string* error);
void CloseModule(void* handle);

}  // namespace standin
