# GoogleTest for cross builds, compiled from the sources Debian's googletest package installs.
# Debian ships no Windows build of it. Every find_package(GTest) of the tree then finds these
# GTest::gtest and GTest::gtest_main targets.
set(MENDWELL_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest's sources, built for cross builds")
if(NOT EXISTS ${MENDWELL_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR
    "GoogleTest's sources are missing from ${MENDWELL_GTEST_SOURCE_DIR}: run scripts/setup.sh "
    "(package googletest) or set MENDWELL_GTEST_SOURCE_DIR")
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MENDWELL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
     "# GTest::gtest and GTest::gtest_main are built from ${MENDWELL_GTEST_SOURCE_DIR}.\n")
