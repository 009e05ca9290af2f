// Lookup of the game's members by "Class.Member", behind GetAddress and GetBitField.
#pragma once

#include <arkapi/api.h>

#include <cstdint>
#include <string>

namespace standin {

LPVOID LookupFunction(const std::string& name);
DWORD64 LookupField(const void* object, const std::string& name);
BitField LookupBitField(const void* object, const std::string& name);

}  // namespace standin
