// UCRT's wctype.h has iswblank; wine's declares it in corecrt_wctype.h only, behind the guard its
// wctype.h has already passed.
#pragma once
#include_next <wctype.h>
#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP int __cdecl iswblank(wint_t);
#ifdef __cplusplus
}
#endif
