# Installs and packages the plugin for a server root, with the files of cmake/PluginFiles.cmake.
# cmake --install --prefix <server root>: the plugin's folder, with the checker beside it. An
# operator's own config.json is never replaced; a fresh root gets the working one.
install(TARGETS Mendwell LIBRARY DESTINATION ${MENDWELL_PLUGIN_DIR} COMPONENT plugin)
install(TARGETS mendwell-check-config RUNTIME DESTINATION ${MENDWELL_PLUGIN_DIR} COMPONENT plugin)
install(FILES ${MENDWELL_PLUGIN_INFO} ${MENDWELL_EXAMPLE_CONFIG} ${MENDWELL_README}
        DESTINATION ${MENDWELL_PLUGIN_DIR} COMPONENT plugin)
install(CODE "
  set(_folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MENDWELL_PLUGIN_DIR}\")
  if(EXISTS \"\${_folder}/config.json\")
    message(STATUS \"Kept: \${_folder}/config.json\")
  else()
    file(INSTALL \"${MENDWELL_SHIPPED_CONFIG}\" DESTINATION \"\${_folder}\")
  endif()" COMPONENT plugin)

# The release archive: one folder Mendwell/, to be put into ShooterGame/Binaries/Win64/ArkApi/Plugins/.
# It holds only what an operator needs: never the stand-in's version library.
install(TARGETS Mendwell LIBRARY DESTINATION Mendwell COMPONENT package EXCLUDE_FROM_ALL)
install(TARGETS mendwell-check-config RUNTIME DESTINATION Mendwell COMPONENT package
        EXCLUDE_FROM_ALL)
install(FILES ${MENDWELL_PLUGIN_INFO} ${MENDWELL_SHIPPED_CONFIG} ${MENDWELL_EXAMPLE_CONFIG}
              ${MENDWELL_README}
        DESTINATION Mendwell COMPONENT package EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME Mendwell)
set(CPACK_PACKAGE_VENDOR Mendwell)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Automatic repair of the items in switched-on storage boxes")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME Windows-x64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# One archive of the package component alone, under the plain package name.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL package)
set(CPACK_ARCHIVE_PACKAGE_FILE_NAME Mendwell-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
if(NOT WIN32)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/root_owned_archive.cmake)
endif()
include(CPack)

# The package's own test: made from this build, unpacked, and its contents and checker tried.
if(MENDWELL_BUILD_TESTS)
  set(_emulator "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # "|" between the words: a list would be split into arguments on its way to the script.
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" _emulator)
  endif()
  add_test(NAME package.UnpacksIntoOnePluginFolderWithAWorkingConfig
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
            -DOUTPUT_DIR=${PROJECT_BINARY_DIR}/package-test -DMAKE_PACKAGE=ON
            -DPLATFORM=$<IF:$<BOOL:${WIN32}>,Windows,Linux>
            -DMODULE_NAME=$<TARGET_FILE_NAME:Mendwell>
            -DCHECKER_NAME=$<TARGET_FILE_NAME:mendwell-check-config>
            "-DEMULATOR=${_emulator}" -DOBJDUMP=${CMAKE_OBJDUMP}
            -P ${PROJECT_SOURCE_DIR}/packaging/check_package.cmake)
  set_tests_properties(package.UnpacksIntoOnePluginFolderWithAWorkingConfig PROPERTIES
                       RUN_SERIAL ON)
endif()
