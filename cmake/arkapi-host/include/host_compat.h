// Included before each of the host's sources: what Visual Studio's headers give them and clang's
// sysroot does not.
#pragma once
#ifdef __cplusplus
#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

// Timer.h uses std::unique_ptr without including <memory>.
#include <memory>

// spdlog opens its files with _SH_DENYWR, which Microsoft's stdio.h brings in.
#include <share.h>

// The array forms of the secure printf functions, as the Windows SDK's headers declare them.
template <size_t Size>
int sprintf_s(char (&buffer)[Size], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = vsprintf_s(buffer, Size, format, args);
  va_end(args);
  return written;
}
template <size_t Size>
int swprintf_s(wchar_t (&buffer)[Size], const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = vswprintf_s(buffer, Size, format, args);
  va_end(args);
  return written;
}
#endif
