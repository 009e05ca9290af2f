// What the start-up files take from ucrtbase, as its own headers declare it: the lists of
// initialisers and the atexit table a module keeps of its own.
#pragma once

extern "C" {
typedef void(__cdecl* _PVFV)(void);
typedef int(__cdecl* _PIFV)(void);
typedef int(__cdecl* _onexit_t)(void);
typedef struct _onexit_table_t {
  _PVFV* _first;
  _PVFV* _last;
  _PVFV* _end;
} _onexit_table_t;
__declspec(dllimport) int __cdecl _initialize_onexit_table(_onexit_table_t*);
__declspec(dllimport) int __cdecl _register_onexit_function(_onexit_table_t*, _onexit_t);
__declspec(dllimport) int __cdecl _execute_onexit_table(_onexit_table_t*);
__declspec(dllimport) void __cdecl _initterm(_PVFV*, _PVFV*);
__declspec(dllimport) int __cdecl _initterm_e(_PIFV*, _PIFV*);
__declspec(dllimport) int __cdecl _crt_atexit(_PVFV);
// The bounds of the initialisers' lists, which crt_shim.cpp lays out in .CRT.
extern _PVFV __xc_a[], __xc_z[];
extern _PIFV __xi_a[], __xi_z[];
}
