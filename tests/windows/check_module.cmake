# Reads a plugin DLL's import and export tables as the real host's loader would meet them: it
# exports nothing; from version.dll it takes only names the real host exports (HOST_DEF), each of
# which the stand-in (STANDIN, where the build has one) exports too; it needs no DLL that a
# server lacks; and every mutex it locks was set up by the runtime, as older runtimes need.
#   cmake -DREADOBJ=llvm-readobj -DMODULE=Mendwell.dll [-DSTANDIN=version.dll] -DHOST_DEF=x.def -P
cmake_minimum_required(VERSION 3.20)

function(read_table file option out)
  execute_process(COMMAND ${READOBJ} ${option} ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READOBJ} ${option} ${file} failed: ${status}")
  endif()
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()

# A server has these beside the host: Windows' own and Microsoft's Visual C++ runtime.
set(allowed version.dll kernel32.dll ucrtbase.dll vcruntime140.dll vcruntime140_1.dll msvcp140.dll)
set(problems "")

read_table(${MODULE} --coff-imports imports)
string(REGEX MATCHALL "Import {\n  Name: [^\n]+\n[^}]*}" blocks "${imports}")
set(dlls "")
set(host_names "")
foreach(block IN LISTS blocks)
  string(REGEX MATCH "Name: ([^\n]+)" _ "${block}")
  string(TOLOWER "${CMAKE_MATCH_1}" dll)
  list(APPEND dlls ${dll})
  if(NOT dll IN_LIST allowed)
    string(APPEND problems "imports from ${dll}, which a server does not have\n")
  endif()
  if(dll STREQUAL "msvcp140.dll" AND block MATCHES "Symbol: _Mtx_lock"
     AND NOT block MATCHES "Symbol: _Mtx_init_in_situ")
    # A mutex the runtime did not set up: an msvcp140.dll older than 14.40 crashes at its first
    # contended lock (the build's _DISABLE_CONSTEXPR_MUTEX_CONSTRUCTOR is missing).
    string(APPEND problems "locks a mutex but never has msvcp140.dll set one up "
                           "(_Mtx_init_in_situ)\n")
  endif()
  if(dll STREQUAL "version.dll")
    string(REGEX MATCHALL "Symbol: [^ \n]+" symbols "${block}")
    list(TRANSFORM symbols REPLACE "Symbol: " "")
    list(APPEND host_names ${symbols})
  endif()
endforeach()
message(STATUS "${MODULE} imports from: ${dlls}")
if(NOT "version.dll" IN_LIST dlls)
  string(APPEND problems "does not import from version.dll\n")
endif()

# Every name from version.dll: in the real host's list, and in the stand-in's exports.
file(STRINGS ${HOST_DEF} host_exports REGEX "^[^ ;]+$")
list(REMOVE_ITEM host_exports EXPORTS)
if(STANDIN)
  read_table(${STANDIN} --coff-exports standin_dump)
  string(REGEX MATCHALL "\n  Name: [^\n]+" standin_exports "${standin_dump}")
  list(TRANSFORM standin_exports REPLACE "\n  Name: " "")
endif()
foreach(name IN LISTS host_names)
  if(NOT name IN_LIST host_exports)
    string(APPEND problems "imports ${name}, which the real host does not export\n")
  endif()
  if(STANDIN AND NOT name IN_LIST standin_exports)
    string(APPEND problems "imports ${name}, which the stand-in does not export\n")
  endif()
endforeach()
list(LENGTH host_names count)
if(STANDIN)
  message(STATUS "${count} names from version.dll, each in the real host's list and the stand-in's")
else()
  message(STATUS "${count} names from version.dll, each in the real host's list")
endif()

read_table(${MODULE} --coff-exports exports)
if(exports MATCHES "Export {")
  string(REGEX MATCHALL "\n  Name: [^\n]*" names "${exports}")
  string(APPEND problems "exports symbols:${names}\n")
endif()

if(problems)
  message(FATAL_ERROR "${MODULE}:\n${problems}")
endif()
