# Cross toolchain for Windows x64 with Microsoft's C++ ABI, as the real host is built: Debian's
# clang-19 and lld-19 for x86_64-pc-windows-msvc through clang's own driver, Microsoft's STL, and
# a small sysroot made from wine's CRT headers and its own ucrtbase, vcruntime140, msvcp140 and
# kernel32 (msvc/sysroot.cmake, shared with clang-cl.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/msvc/sysroot.cmake)

set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_LINKER lld-link-19)
set(CMAKE_AR /usr/bin/llvm-ar-19)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-19)
set(MENDWELL_LLVM_DLLTOOL /usr/bin/llvm-dlltool-19)
set(_flags "-fms-compatibility-version=19.44 -fms-runtime-lib=dll -nostdinc")
foreach(_dir IN ITEMS /usr/lib/llvm-19/lib/clang/19/include ${MENDWELL_MSVC_INCLUDE})
  string(APPEND _flags " -isystem ${_dir}")
endforeach()
foreach(_define IN LISTS MENDWELL_MSVC_DEFINES)
  string(APPEND _flags " -D${_define}")
endforeach()
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${MENDWELL_MSVC_SYSROOT}/lib")
endforeach()
set(CMAKE_C_STANDARD_LIBRARIES "-lkernel32" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "-lkernel32" CACHE STRING "" FORCE)
