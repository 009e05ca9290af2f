# What both Windows toolchains share (clang-msvc.cmake, clang's own driver; clang-cl.cmake, its
# Microsoft-style driver): the target, Microsoft's STL, the sysroot made from wine's CRT headers
# and DLLs (make-sysroot.sh), the tools that read and run what they build.
#   MENDWELL_MSVC_STL: Microsoft's STL, its stl/ folder (default ../shared/msvc-abi/stl/stl)
#   MENDWELL_MSVC_SYSROOT: where the sysroot is made (default build/msvc-sysroot)
# It sets MENDWELL_MSVC_INCLUDE (the system include folders, in search order after clang's own)
# and MENDWELL_MSVC_DEFINES (what every file is compiled with) for the toolchain to spell.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

foreach(_setting MENDWELL_MSVC_STL MENDWELL_MSVC_SYSROOT)
  if(NOT ${_setting} AND DEFINED ENV{${_setting}})
    set(${_setting} $ENV{${_setting}})
  endif()
endforeach()
get_filename_component(_project ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
if(NOT MENDWELL_MSVC_STL)
  get_filename_component(MENDWELL_MSVC_STL ${_project}/../shared/msvc-abi/stl/stl ABSOLUTE)
endif()
if(NOT MENDWELL_MSVC_SYSROOT)
  set(MENDWELL_MSVC_SYSROOT ${_project}/build/msvc-sysroot)
endif()
if(NOT EXISTS ${MENDWELL_MSVC_STL}/inc/yvals_core.h)
  message(FATAL_ERROR "Microsoft's STL is not at ${MENDWELL_MSVC_STL} (no inc/yvals_core.h): "
                      "put ../shared/msvc-abi beside the checkout or set MENDWELL_MSVC_STL")
endif()
# make-sysroot.sh compiles with clang++-19, whichever driver the build uses.
find_program(_clang clang++-19)
if(NOT _clang)
  message(FATAL_ERROR "clang++-19 is missing: run 'bash scripts/setup.sh windows'")
endif()

# The sysroot is made once per STL, script and shim (its startup code among them); a change of
# any makes it again at the next configure, which a change of a shim file starts.
file(GLOB_RECURSE _shim_files ${CMAKE_CURRENT_LIST_DIR}/shim/*)
list(SORT _shim_files)
set(_script_hash "")
foreach(_file ${CMAKE_CURRENT_LIST_DIR}/make-sysroot.sh ${_shim_files})
  file(SHA256 ${_file} _file_hash)
  string(APPEND _script_hash ${_file_hash})
endforeach()
string(SHA256 _script_hash "${_script_hash}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/make-sysroot.sh ${_shim_files})
set(_stamp "${MENDWELL_MSVC_STL} ${_script_hash}")
set(_stamp_file ${MENDWELL_MSVC_SYSROOT}/.made-from)
set(_made "")
if(EXISTS ${_stamp_file})
  file(READ ${_stamp_file} _made)
endif()
if(NOT _made STREQUAL _stamp)
  message(STATUS "Making the Windows sysroot in ${MENDWELL_MSVC_SYSROOT}")
  file(REMOVE_RECURSE ${MENDWELL_MSVC_SYSROOT})
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make-sysroot.sh ${MENDWELL_MSVC_STL}
            ${MENDWELL_MSVC_SYSROOT}
    RESULT_VARIABLE _status OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "Making the Windows sysroot failed:\n${_output}")
  endif()
  file(WRITE ${_stamp_file} "${_stamp}")
endif()

set(_wine /usr/include/wine/wine)
set(MENDWELL_MSVC_INCLUDE ${MENDWELL_MSVC_STL}/inc ${MENDWELL_MSVC_SYSROOT}/include
                          ${_wine}/msvcrt ${_wine}/windows)
set(MENDWELL_MSVC_DEFINES _USE_STD_VECTOR_ALGORITHMS=0 WINE_UNICODE_NATIVE
                          USE_COMPILER_EXCEPTIONS)

set(CMAKE_RC_COMPILER llvm-rc-19)
set(CMAKE_MT llvm-mt-19)
set(CMAKE_OBJDUMP /usr/bin/llvm-objdump-19)
set(MENDWELL_LLVM_READOBJ /usr/bin/llvm-readobj-19)
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)
set(CMAKE_FIND_ROOT_PATH /nonexistent)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MENDWELL_MSVC_STL MENDWELL_MSVC_SYSROOT)

# What the build runs (tests, tools) runs under wine, in a prefix that the build keeps to itself.
get_filename_component(_runner ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_runner} ${CMAKE_BINARY_DIR}/wine)
