// wine's tchar.h, with the wide forms it lacks of what the SDK's string headers call (UNICODE).
#pragma once
#include_next <tchar.h>
#include <stdlib.h>
#include <wchar.h>
#include <stdio.h>
#ifndef _tstoi
#define _tstoi _wtoi
#endif
#ifndef _tstoi64
#define _tstoi64 _wtoi64
#endif
#ifndef _tstof
#define _tstof _wtof
#endif
#ifndef _tcstoi64
#define _tcstoi64 _wcstoi64
#endif
#ifndef _tcstoui64
#define _tcstoui64 _wcstoui64
#endif
#ifndef _tcstok_s
#define _tcstok_s wcstok_s
#endif
#ifndef _vsntprintf_s
#define _vsntprintf_s _vsnwprintf_s
#endif
