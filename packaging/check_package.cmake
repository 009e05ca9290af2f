# Checks a release archive as an operator gets it: one folder Mendwell/ with exactly the plugin's
# files, a plain working config.json that the shipped checker accepts, and no version.dll.
# cmake -DARCHIVE=<zip or tar.gz> -DPLATFORM=Windows|Linux -DMODULE_NAME=<file> -DCHECKER_NAME=<file>
#       [-DEMULATOR=<program|args>] [-DOBJDUMP=<objdump>] -DOUTPUT_DIR=<scratch folder>
#       [-DMAKE_PACKAGE=ON -DBUILD_DIR=<build>] -P check_package.cmake
# With MAKE_PACKAGE the archive is first made from BUILD_DIR with cpack.
cmake_minimum_required(VERSION 3.20)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR}/unpacked)

if(MAKE_PACKAGE)
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake
                          -B ${OUTPUT_DIR}/archive
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    fail("cpack failed (${status}):\n${output}")
  endif()
  file(GLOB ARCHIVE ${OUTPUT_DIR}/archive/Mendwell-*.zip ${OUTPUT_DIR}/archive/Mendwell-*.tar.gz)
  list(LENGTH ARCHIVE count)
  if(NOT count EQUAL 1)
    fail("expected one archive in ${OUTPUT_DIR}/archive, found: ${ARCHIVE}")
  endif()
endif()
message(STATUS "Archive: ${ARCHIVE}")

# The listing: one top folder, the expected files and nothing else.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ARCHIVE} RESULT_VARIABLE status
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  fail("cannot list ${ARCHIVE}: ${errors}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(SORT entries)
set(expected Mendwell/${MODULE_NAME} Mendwell/PluginInfo.json Mendwell/config.json
             Mendwell/config.example.jsonc Mendwell/README.txt Mendwell/${CHECKER_NAME})
list(SORT expected)
if(NOT entries STREQUAL expected)
  list(JOIN expected "\n  " expected)
  fail("${ARCHIVE} holds:\n${listing}\nexpected exactly:\n  ${expected}")
endif()

# A tar archive's entries are root's: unpacked as root, they are no other account's to change.
if(ARCHIVE MATCHES "\\.tar\\.gz$")
  execute_process(COMMAND tar --numeric-owner -tvzf ${ARCHIVE} OUTPUT_VARIABLE verbose
                  RESULT_VARIABLE status)
  string(REGEX REPLACE "\n$" "" verbose "${verbose}")
  string(REPLACE "\n" ";" verbose_lines "${verbose}")
  foreach(line IN LISTS verbose_lines)
    if(NOT line MATCHES "^[^ ]+ 0/0 ")
      fail("${ARCHIVE}: an entry not owned by root (0/0): ${line}")
    endif()
  endforeach()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE}
                WORKING_DIRECTORY ${OUTPUT_DIR}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  fail("cannot unpack ${ARCHIVE}")
endif()
set(folder ${OUTPUT_DIR}/unpacked/Mendwell)

# Plain JSON, as the plugin reads it, and the same texts as the commented example.
file(READ ${folder}/config.json config)
string(JSON type ERROR_VARIABLE error TYPE "${config}")
if(error OR NOT type STREQUAL "OBJECT" OR config MATCHES "//")
  fail("config.json is not plain JSON: ${error}")
endif()
file(READ ${folder}/config.example.jsonc example)
string(JSON command GET "${config}" Mendwell ChatCommand)
if(NOT example MATCHES "\"ChatCommand\": \"${command}\"" OR NOT example MATCHES "mendwell-check-config")
  fail("config.example.jsonc does not match config.json or does not name the checker")
endif()
# The cap's text reads true for any cap, one included, and after the cap is lowered.
string(JSON too_many GET "${config}" Messages TooManyBoxes)
if(NOT too_many MATCHES "at most {}" OR too_many MATCHES "{} boxes")
  fail("config.json's TooManyBoxes does not say \"at most {}\" without a plural: ${too_many}")
endif()
# The operator's README names the commands, with Windows line endings on Windows (that it explains
# every setting, the plugin's tests check against the rows of the known keys).
file(READ ${folder}/README.txt readme)
foreach(word Mendwell.Reload Mendwell.Status Mendwell.List Mendwell.Off 14.44 Win64/logs/ArkApi_
             plugins.unload)
  string(FIND "${readme}" "${word}" at)
  if(at LESS 0)
    fail("README.txt does not name ${word}")
  endif()
endforeach()
if(PLATFORM STREQUAL "Windows")
  # Byte by byte: a file read as text has lost its carriage returns.
  file(READ ${folder}/README.txt hex HEX)
  string(REGEX MATCHALL ".." bytes "${hex}")
  set(previous "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      fail("README.txt has a line that does not end in CR LF")
    endif()
    set(previous ${byte})
  endforeach()
endif()

file(READ ${folder}/PluginInfo.json info)
string(JSON name ERROR_VARIABLE error GET "${info}" FullName)
if(error OR NOT name STREQUAL "Mendwell")
  fail("PluginInfo.json: ${error} ${name}")
endif()

# The checker runs on its own and accepts the shipped config.json.
set(run "")
if(EMULATOR)
  string(REPLACE "|" ";" run "${EMULATOR}")
endif()
execute_process(COMMAND ${run} ${folder}/${CHECKER_NAME} ${folder}/config.json
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "no problems")
  fail("the shipped checker on the shipped config.json: exit ${status}\n${output}${errors}")
endif()
message(STATUS "Checker: ${output}")

# On Windows: the checker needs neither the host (version.dll) nor a runtime that is not Microsoft's.
if(PLATFORM STREQUAL "Windows" AND OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${folder}/${CHECKER_NAME} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
  string(TOLOWER "${imports}" imports)
  if(NOT status EQUAL 0 OR imports MATCHES "version\\.dll|libstdc|libgcc|libwinpthread")
    fail("${CHECKER_NAME} needs: ${imports}")
  endif()
  message(STATUS "${CHECKER_NAME} imports: ${imports}")
endif()
