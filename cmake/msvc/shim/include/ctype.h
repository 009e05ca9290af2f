// UCRT's ctype.h names the classification table through a function, which wine's leaves out.
#pragma once
#include_next <ctype.h>
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP const unsigned short* __cdecl __pctype_func(void);
#ifdef __cplusplus
}
#endif
