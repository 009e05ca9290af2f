# Installs and packages the plugin as a server root holds it: ArkApi/Plugins/Mendwell/.
# The simulated server lays out its temporary roots from the same files.

set(MENDWELL_PLUGIN_DIR ArkApi/Plugins/Mendwell)
set(MENDWELL_PLUGIN_INFO ${PROJECT_BINARY_DIR}/packaging/PluginInfo.json)
set(MENDWELL_EXAMPLE_CONFIG ${PROJECT_SOURCE_DIR}/packaging/config.example.jsonc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/PluginInfo.json.in ${MENDWELL_PLUGIN_INFO} @ONLY)

# The plugin ships no config.json: the operator writes one from the commented example.
install(TARGETS Mendwell LIBRARY DESTINATION ${MENDWELL_PLUGIN_DIR} COMPONENT plugin)
install(FILES ${MENDWELL_PLUGIN_INFO} ${MENDWELL_EXAMPLE_CONFIG}
        DESTINATION ${MENDWELL_PLUGIN_DIR} COMPONENT plugin)

# An archive that unpacks straight into a server root.
set(CPACK_PACKAGE_NAME Mendwell)
set(CPACK_PACKAGE_VENDOR Mendwell)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Automatic repair of the items in switched-on storage boxes")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME Windows-x64)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL plugin)
include(CPack)
