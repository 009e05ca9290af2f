# Compiles SOURCE with Microsoft's ABI and compares the compiler's own dump of each table of
# virtual operations (entry by entry, in order) with EXPECTED, the real host's tables.
cmake_minimum_required(VERSION 3.20)
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(
  COMMAND ${COMPILER} --target=x86_64-pc-windows-msvc ${flags} -std=c++20 -I${INCLUDE} -c
          ${SOURCE} -o ${CMAKE_CURRENT_BINARY_DIR}/tables.obj -Xclang -fdump-vtable-layouts
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "compiling ${SOURCE} failed:\n${errors}")
endif()
string(REGEX MATCHALL "VFTable indices for [^\n]+\n(   *[0-9]+ \\| [^\n]+\n)+" tables "${dump}")
string(JOIN "" found ${tables})
file(READ ${EXPECTED} expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the tables differ from the real host's (${EXPECTED}):\n${found}")
endif()
message(STATUS "the tables are the real host's:\n${found}")
