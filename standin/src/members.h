// Lookup of the game's members by "Class.Member", behind GetAddress and GetBitField.
#pragma once

#include <arkapi/api.h>

#include <string_view>

namespace standin {

void* LookupFunction(std::string_view name);
void* LookupField(const void* object, std::string_view name);
BitField LookupBitField(const void* object, std::string_view name);

}  // namespace standin
