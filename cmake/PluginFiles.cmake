# The files that ship beside the module: PluginInfo.json and the working config.json, made from
# packaging/. The package, the simulated server's roots and the checker's tests all take them
# from here. A server's host looks for plugins in ShooterGame/Binaries/Win64/ArkApi/Plugins/<Name>/.

set(MENDWELL_PLUGIN_DIR ShooterGame/Binaries/Win64/ArkApi/Plugins/Mendwell)
set(MENDWELL_PLUGIN_INFO ${PROJECT_BINARY_DIR}/packaging/PluginInfo.json)
set(MENDWELL_EXAMPLE_CONFIG ${PROJECT_SOURCE_DIR}/packaging/config.example.jsonc)
set(MENDWELL_SHIPPED_CONFIG ${PROJECT_BINARY_DIR}/packaging/config.json)
configure_file(${PROJECT_SOURCE_DIR}/packaging/PluginInfo.json.in ${MENDWELL_PLUGIN_INFO} @ONLY)

# The operator's README.txt, with Windows line endings in the Windows package, where Notepad is
# what opens it.
set(MENDWELL_README ${PROJECT_BINARY_DIR}/packaging/README.txt)
if(WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${MENDWELL_README} @ONLY
                 NEWLINE_STYLE CRLF)
else()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${MENDWELL_README} COPYONLY)
endif()

# The working config.json that ships is the example without its comment lines, so that the two
# never tell different texts. Comments are whole lines there: one at the end of a line would be
# left in, and the check below stops the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MENDWELL_EXAMPLE_CONFIG})
file(STRINGS ${MENDWELL_EXAMPLE_CONFIG} _example_lines)
set(_config "")
foreach(_line IN LISTS _example_lines)
  if(NOT _line MATCHES "^[ \t]*//" AND NOT (_config STREQUAL "" AND _line MATCHES "^[ \t]*$"))
    string(APPEND _config "${_line}\n")
  endif()
endforeach()
string(JSON _type ERROR_VARIABLE _error TYPE "${_config}")
if(_error OR NOT _type STREQUAL "OBJECT" OR _config MATCHES "//|/\\*")
  message(FATAL_ERROR "${MENDWELL_EXAMPLE_CONFIG} without its comment lines is not plain JSON "
                      "(${_error}): keep every comment on a line of its own")
endif()
# Written aside and copied only when it changed, so that an unchanged example rebuilds nothing.
file(WRITE ${MENDWELL_SHIPPED_CONFIG}.new "${_config}")
configure_file(${MENDWELL_SHIPPED_CONFIG}.new ${MENDWELL_SHIPPED_CONFIG} COPYONLY)
