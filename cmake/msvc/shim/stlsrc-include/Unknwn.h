// The Windows SDK's spelling of wine's unknwn.h; wine's windef.h spells inline as a macro, which
// the STL's headers refuse.
#pragma once
#include <unknwn.h>
#ifdef __cplusplus
#undef inline
#endif
