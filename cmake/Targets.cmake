# One function per kind of target of our own, each giving it the warnings: libraries, programs,
# GoogleTest programs and benchmarks (modules are mendwell_add_module, Module.cmake).
include(GoogleTest)

# mendwell_add_library(<target> STATIC|SHARED [<source>...]): as add_library.
function(mendwell_add_library target)
  add_library(${target} ${ARGN})
  mendwell_warnings(${target})
endfunction()

# mendwell_add_program(<target> <source>...): as add_executable.
function(mendwell_add_program target)
  add_executable(${target} ${ARGN})
  mendwell_warnings(${target})
endfunction()

# mendwell_add_test(<target> [PREFIX <prefix>] SOURCES <file>... [LINK <library>...]): a
# GoogleTest program on gtest_main. Each of its tests is a ctest of its own,
# <prefix><Suite>.<Test>, and <prefix>RepeatedAndShuffled (<target>.RepeatedAndShuffled without a
# prefix) runs every test twice in one process, in a new order each time: what one test leaves
# behind fails another.
function(mendwell_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "SOURCES;LINK")
  find_package(GTest REQUIRED)
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} GTest::gtest_main)
  mendwell_warnings(${target})
  if(arg_PREFIX)
    gtest_discover_tests(${target} TEST_PREFIX ${arg_PREFIX} DISCOVERY_TIMEOUT 60
                         NO_PRETTY_VALUES)
    set(repeated ${arg_PREFIX}RepeatedAndShuffled)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    set(repeated ${target}.RepeatedAndShuffled)
  endif()
  add_test(NAME ${repeated} COMMAND ${target} --gtest_repeat=2 --gtest_shuffle --gtest_brief=1)
endfunction()

# mendwell_add_benchmark(<target> SOURCES <file>... [LINK <library>...] [QUICK <argument>...]):
# a Google Benchmark program. With QUICK, its short run is the ctest <target>_quick (label
# benchmark), in the optimised builds only: a Debug run says nothing and is slow.
function(mendwell_add_benchmark target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK;QUICK")
  find_package(benchmark REQUIRED)
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} benchmark::benchmark)
  mendwell_warnings(${target})
  if(arg_QUICK AND MENDWELL_BUILD_TESTS AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_test(NAME ${target}_quick COMMAND ${target} ${arg_QUICK})
    set_tests_properties(${target}_quick PROPERTIES LABELS benchmark)
  endif()
endfunction()
