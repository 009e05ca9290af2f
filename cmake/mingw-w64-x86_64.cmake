# Cross toolchain for Windows x64 with Debian's mingw-w64, posix-threads variant.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
# The win32-threads variant's standard library has no std::mutex, which spdlog needs.
find_program(CMAKE_C_COMPILER ${_mingw}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${_mingw}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every DLL and exe carries its own copy of the GCC runtime, so neither wine nor a game server
# needs mingw's runtime DLLs beside it. These flags come before the objects on the link line, so
# winpthread is taken whole: later it would resolve to its DLL.
set(_mingw_static_runtime "-static-libgcc -static-libstdc++")
string(APPEND _mingw_static_runtime
       " -Wl,-Bstatic,--whole-archive -lwinpthread -Wl,--no-whole-archive,-Bdynamic")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mingw_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mingw_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mingw_static_runtime}")

# Tests and tools of the build run under wine, in a prefix that the build keeps to itself.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
