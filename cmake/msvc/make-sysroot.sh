#!/usr/bin/env bash
# Builds what an MSVC-ABI cross build needs beside Microsoft's STL headers: the CRT header shim,
# the static startup/runtime objects, and import libraries made from wine's builtin DLLs.
# Usage: make-sysroot.sh STL_DIR OUT_DIR   (STL_DIR: a microsoft/STL checkout, its stl/ folder)
# Needs: clang-19 lld-19 llvm-19 libwine-dev wine64 (Debian 12). cmake/clang-msvc.cmake runs it.
set -euo pipefail
stl=$(realpath "$1"); out=$(mkdir -p "$2" && realpath "$2"); here=$(dirname "$(realpath "$0")")
w=/usr/include/wine/wine; wd=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
mkdir -p "$out/include" "$out/lib" "$out/obj"
cp -r "$here/shim/include/." "$out/include/"
# wine's wchar.h with UCRT's mbstate_t, plus the C99 functions Microsoft's STL names.
sed 's/^typedef int mbstate_t;/#include <corecrt.h>\ntypedef _Mbstatet mbstate_t;/' "$w/msvcrt/wchar.h" > "$out/include/wchar.h"
cat >> "$out/include/wchar.h" <<'EOT'
#ifndef __SHIM_WCHAR_EXTRAS
#define __SHIM_WCHAR_EXTRAS
#ifdef __cplusplus
extern "C" {
#endif
static inline int __cdecl vfwscanf(FILE* f, const wchar_t* fmt, va_list a) { return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, f, fmt, NULL, a); }
static inline int __cdecl vwscanf(const wchar_t* fmt, va_list a) { return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stdin, fmt, NULL, a); }
static inline int __cdecl vswscanf(const wchar_t* s, const wchar_t* fmt, va_list a) { return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, s, (size_t)-1, fmt, NULL, a); }
_ACRTIMP long double __cdecl wcstold(const wchar_t*, wchar_t**);
_ACRTIMP int __cdecl mbsinit(const mbstate_t*);
_ACRTIMP int __cdecl fwide(FILE*, int);
#ifdef __cplusplus
}
#endif
#endif
EOT
flags=(--target=x86_64-pc-windows-msvc -fms-compatibility-version=19.44 -std=c++20 -nostdinc
  -isystem /usr/lib/llvm-19/lib/clang/19/include -isystem "$stl/inc" -isystem "$out/include"
  -isystem "$w/msvcrt" -isystem "$w/windows" -D_USE_STD_VECTOR_ALGORITHMS=0 -fms-runtime-lib=dll
  -DWINE_UNICODE_NATIVE -DUSE_COMPILER_EXCEPTIONS -O2)
# Import libraries of the DLLs wine provides, from their export tables.
for d in ucrtbase vcruntime140 vcruntime140_1 msvcp140 msvcp140_1 msvcp140_2 msvcp140_atomic_wait kernel32; do
  { echo "LIBRARY $d.dll"; echo EXPORTS; llvm-readobj-19 --coff-exports "$wd/$d.dll" | awk '/^  Name: /{print $2}'; } > "$out/obj/$d.def"
  # std::rethrow_exception is the shim's own (shim/src/exception_ptr.cpp): wine's throws the
  # exception_ptr's own object, which is destroyed at the end of the catch or freed before it.
  if [[ $d == msvcp140 ]]; then sed -i '/^?__ExceptionPtrRethrow@@YAXPEBX@Z$/d' "$out/obj/$d.def"; fi
  llvm-dlltool-19 -m i386:x86-64 -d "$out/obj/$d.def" -l "$out/obj/$d.lib"
done
cp "$out/obj/kernel32.lib" "$out/lib/"
# The static part of vcruntime (startup, atexit, operator new, TLS, thread-safe statics).
for f in crt_shim dll_start exe_start; do clang++-19 "${flags[@]}" -c "$here/shim/src/$f.cpp" -o "$out/obj/$f.obj"; done
clang-19 --target=x86_64-pc-windows-msvc -c "$here/shim/src/oldnames.c" -o "$out/obj/oldnames.obj"
# The static part of msvcprt.lib: Microsoft's own sources, and the shim's std::rethrow_exception.
clang++-19 "${flags[@]}" -c "$here/shim/src/exception_ptr.cpp" -o "$out/obj/exception_ptr.obj"
stlobjs=("$out/obj/exception_ptr.obj")
for f in filesystem locale0_implib syserror_import_lib sharedmutex xonce2 charconv xcharconv_ryu_tables xcharconv_tables_double xcharconv_tables_float; do
  clang++-19 "${flags[@]}" -D_CRTBLD -I"$here/shim/stlsrc-include" -I"$stl/src" -c "$stl/src/$f.cpp" -o "$out/obj/stl_$f.obj"
  stlobjs+=("$out/obj/stl_$f.obj")
done
llvm-lib-19 /out:"$out/lib/msvcrt.lib" "$out/obj/ucrtbase.lib" "$out/obj/vcruntime140.lib" "$out/obj/vcruntime140_1.lib" \
  "$out/obj/crt_shim.obj" "$out/obj/dll_start.obj" "$out/obj/exe_start.obj"
llvm-lib-19 /out:"$out/lib/msvcprt.lib" "$out/obj/msvcp140.lib" "$out/obj/msvcp140_1.lib" "$out/obj/msvcp140_2.lib" \
  "$out/obj/msvcp140_atomic_wait.lib" "${stlobjs[@]}"
llvm-lib-19 /out:"$out/lib/oldnames.lib" "$out/obj/oldnames.obj"
echo "sysroot ready in $out"
