// The host's sources include <Windows.h> as Windows spells it; wine's header is windows.h.
#pragma once
#include <windows.h>
// wine's windef.h makes `inline` a macro under _MSC_VER, which Microsoft's STL refuses.
#undef inline
