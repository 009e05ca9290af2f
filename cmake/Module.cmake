# Libraries the host loads as plugins: the Mendwell module and the tests' broken ones alike.

# Code linked into a module. GCC's unique symbols would keep a module mapped after dlclose, and
# its unload would never run; clang makes none.
function(mendwell_module_code target)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()

# mendwell_add_module(<target> SOURCES <file>... [LINK <library>...]): named as the host looks
# for a plugin (a .dll on Windows), linked against the host's names, exporting its entry alone
# and, on Linux, leaving no symbol open.
function(mendwell_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINK")
  add_library(${target} MODULE ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LINK} Mendwell::host_imports)
  mendwell_warnings(${target})
  mendwell_module_code(${target})
  if(WIN32)
    # Nothing is declared for export, so the module exports nothing.
    set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
    if(MENDWELL_MSVC_SYSROOT)
      # Its startup code comes from the sysroot: a sysroot made again links the module again.
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
                   ${MENDWELL_MSVC_SYSROOT}/lib/msvcrt.lib)
    endif()
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/module-exports.map
      ${MENDWELL_MODULE_NO_UNDEFINED})
  endif()
endfunction()
