// Names for the broken modules' registrations, on the stack: the host copies a name it is given.
#pragma once

#include <arkapi/api.h>

#include <cstring>

namespace broken_module {

inline FString Name(const char* text, FChar (&storage)[16]) {
  const size_t length = std::strlen(text);
  for (size_t i = 0; i <= length; ++i) storage[i] = static_cast<FChar>(text[i]);
  return {{storage, static_cast<int32_t>(length + 1), static_cast<int32_t>(length + 1)}};
}

}  // namespace broken_module
