# One function per kind of target of our own, each giving it the warnings: libraries, programs,
# GoogleTest programs, fuzz targets and benchmarks (modules are mendwell_add_module, Module.cmake).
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

  # The list of every test program, <build>/test_programs.txt, which scripts/valgrind.sh runs.
  get_property(listed GLOBAL PROPERTY MENDWELL_TEST_PROGRAMS SET)
  if(NOT listed)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _mendwell_write_test_programs)
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY MENDWELL_TEST_PROGRAMS "$<TARGET_FILE:${target}>\n")
endfunction()

function(_mendwell_write_test_programs)
  get_property(lines GLOBAL PROPERTY MENDWELL_TEST_PROGRAMS)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/test_programs.txt CONTENT "${lines}")
endfunction()

# mendwell_add_fuzz_target(<name> [JSON_CORPUS] [DICT <file>] [SEEDS <folder>...]
#                          [SOURCES <file>...] [LINK <library>...]):
# the libFuzzer program fuzz_<name>, from <name>_fuzzer.cpp (or SOURCES) on the fuzzers' harness,
# mendwell_fuzz_harness (and LINK). Beside the caller's CMakeLists.txt: its dictionary,
# <name>.dict (or DICT), its seeds in seeds/<name>/ and the inputs that once broke it in
# regressions/<name>/. A crash, a leak or a finding fails a ctest: the seeds run together
# (fuzz.<name>.seeds), and each input that once broke it is a test of its own
# (fuzz.<name>.regression.<input>), so that every fault shows until it is fixed. fuzz/run.sh
# starts a run from the seeds, the SEEDS folders and, with JSON_CORPUS, the JSON corpus, reading
# all of that from the one list of the targets, <the caller's build folder>/targets.txt, which is
# written once the caller's CMakeLists.txt is done.
function(mendwell_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "JSON_CORPUS" "DICT" "SOURCES;LINK;SEEDS")
  if(NOT arg_SOURCES)
    set(arg_SOURCES ${name}_fuzzer.cpp)
  endif()
  if(NOT arg_DICT)
    set(arg_DICT ${name}.dict)
  endif()
  set(target fuzz_${name})
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE mendwell_fuzz_harness ${arg_LINK})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  mendwell_warnings(${target})

  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  set(regressions ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${name})
  set(replay -runs=0 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/replay/)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/replay)
  add_test(NAME fuzz.${name}.seeds COMMAND ${target} ${replay} ${seeds})
  file(GLOB inputs CONFIGURE_DEPENDS ${regressions}/*)
  foreach(input IN LISTS inputs)
    get_filename_component(input_name ${input} NAME_WE)
    add_test(NAME fuzz.${name}.regression.${input_name} COMMAND ${target} ${replay} ${input})
  endforeach()

  # One line of the list: name, program, dictionary, regressions, json or -, starting folders.
  set(corpus -)
  if(arg_JSON_CORPUS)
    set(corpus json)
  endif()
  cmake_path(ABSOLUTE_PATH arg_DICT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set(line "${name}\t$<TARGET_FILE:${target}>\t${arg_DICT}\t${regressions}\t${corpus}\t${seeds}")
  foreach(folder IN LISTS arg_SEEDS)
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    string(APPEND line "\t${folder}")
  endforeach()
  get_property(listed DIRECTORY PROPERTY MENDWELL_FUZZ_TARGETS SET)
  if(NOT listed)
    cmake_language(DEFER CALL _mendwell_write_fuzz_targets)
  endif()
  set_property(DIRECTORY APPEND_STRING PROPERTY MENDWELL_FUZZ_TARGETS "${line}\n")
endfunction()

function(_mendwell_write_fuzz_targets)
  get_property(lines DIRECTORY PROPERTY MENDWELL_FUZZ_TARGETS)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/targets.txt CONTENT "${lines}")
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

# mendwell_add_layer(<name> [FOLDER <folder>] [HEADERS <header>...] [SOURCES <source>...]
#                    [LINK <library>...] [PRIVATE_LINK <library>...]):
# a folder's library, Mendwell::<name> (the target mendwell_<name>; header-only without SOURCES),
# linking LINK publicly. Its headers, the folder's every header unless HEADERS names some (then
# every header of the folder must be named by one of its libraries), are reached as
# "<folder>/<header>" (the caller's folder's name unless FOLDER says) through an include folder of
# the library's own in the build that holds them alone; the source folder is on no include path. A
# file then sees only the headers of what its library links, and an include that runs against the
# order of the layers fails to build.
function(mendwell_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "HEADERS;SOURCES;LINK;PRIVATE_LINK")
  set(target mendwell_${name})
  if(arg_SOURCES)
    mendwell_add_library(${target} STATIC ${arg_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  add_library(Mendwell::${name} ALIAS ${target})
  _mendwell_include_root(${name} "${arg_FOLDER}" "${arg_HEADERS}" root)
  target_include_directories(${target} ${scope} ${root})
  target_link_libraries(${target} ${scope} ${arg_LINK})
  if(arg_PRIVATE_LINK)
    target_link_libraries(${target} PRIVATE ${arg_PRIVATE_LINK})
  endif()
endfunction()

# mendwell_own_headers(<target>): a program's own folder's headers, by the same include folder as
# a layer's, for the folders that make no library (tests, benchmarks, fuzzers).
function(mendwell_own_headers target)
  _mendwell_include_root(${target} "" "" root)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# The include folder <build>/layers/<name>/<folder>/ of the caller's folder's headers (all of them
# unless listed): links to them, or copies (MENDWELL_COPY_HEADERS) where the host system makes no
# links, which a changed header makes again.
function(_mendwell_include_root name folder headers out)
  if(NOT folder)
    cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
  endif()
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  if(headers)
    get_property(checked DIRECTORY PROPERTY MENDWELL_LISTED_HEADERS SET)
    if(NOT checked)
      cmake_language(DEFER CALL _mendwell_check_listed_headers)
    endif()
    set_property(DIRECTORY APPEND PROPERTY MENDWELL_LISTED_HEADERS ${headers})
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT MENDWELL_COPY_HEADERS)
    # Afresh each time, so that a header moved away is no longer reached.
    file(REMOVE_RECURSE ${root})
  endif()
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS headers)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${name}: no header ${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    endif()
    if(MENDWELL_COPY_HEADERS)
      configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} COPYONLY)
    else()
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A folder that lists its libraries' headers lists every one: one left out would be reached by none.
function(_mendwell_check_listed_headers)
  get_property(listed DIRECTORY PROPERTY MENDWELL_LISTED_HEADERS)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM headers ${listed})
  if(headers)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: ${headers} in none of the folder's "
                        "libraries: name each in the HEADERS of the one it belongs to")
  endif()
endfunction()
