# The Visual Studio route without Visual Studio: Debian's clang-19 in its Microsoft-style driver
# (clang-cl) with lld-link, so that the options, rules and librarian that CMake uses for cl.exe
# and link.exe build the module and the checker, against the same STL and sysroot as the windows
# preset (msvc/sysroot.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/msvc/sysroot.cmake)

# clang takes its driver from the name it was started as, and CMake asks the compiler itself
# (`<compiler> -?`) whether it takes cl's options, so the compiler must be named clang-cl. Debian
# ships that name only with clang-tools-19, hence a link of our own, beside the sysroot.
set(_clang_cl ${MENDWELL_MSVC_SYSROOT}/bin/clang-cl)
if(NOT EXISTS ${_clang_cl})
  file(MAKE_DIRECTORY ${MENDWELL_MSVC_SYSROOT}/bin)
  file(CREATE_LINK /usr/bin/clang-19 ${_clang_cl} SYMBOLIC)
endif()
set(CMAKE_C_COMPILER ${_clang_cl})
set(CMAKE_CXX_COMPILER ${_clang_cl})
set(CMAKE_LINKER /usr/bin/lld-link-19)
# Also Visual Studio's librarian's part: the real host's import library from its .def file.
set(CMAKE_AR /usr/bin/llvm-lib-19)

# /X: none of the folders a Windows machine names in INCLUDE; clang's own headers stay first.
set(_flags "--target=x86_64-pc-windows-msvc -fms-compatibility-version=19.44 /X")
foreach(_dir IN LISTS MENDWELL_MSVC_INCLUDE)
  string(APPEND _flags " -imsvc ${_dir}")
endforeach()
foreach(_define IN LISTS MENDWELL_MSVC_DEFINES)
  string(APPEND _flags " /D${_define}")
endforeach()
set(CMAKE_C_FLAGS_INIT "${_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_flags}")
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "/libpath:${MENDWELL_MSVC_SYSROOT}/lib /manifest:no")
endforeach()
# The sysroot has import libraries of wine's DLLs alone: kernel32, not the rest of cl's list.
set(CMAKE_C_STANDARD_LIBRARIES "kernel32.lib" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "kernel32.lib" CACHE STRING "" FORCE)
