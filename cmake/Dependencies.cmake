# Third-party libraries, as Mendwell::json, Mendwell::fmt and Mendwell::spdlog: Debian's packages,
# and on Windows the host SDK's own logging library, since the host's sinks are its objects.
if(WIN32)
  # Cross builds use the header-only forms of Debian's own headers, each through a folder that
  # holds only that library, never the whole system include folder. An empty setting (as a preset
  # passes an unset environment variable) takes the environment's, then the default.
  get_filename_component(_default_HOST_SPDLOG
                         ${PROJECT_SOURCE_DIR}/../shared/msvc-abi/host-spdlog/include ABSOLUTE)
  set(_default_SYSTEM_INCLUDE /usr/include)
  set(_about_HOST_SPDLOG
      "The host SDK's logging library (spdlog 0.16.2 with its bundled fmt 4.1.0): its include folder")
  set(_about_SYSTEM_INCLUDE "A folder holding nlohmann/ and fmt/ (on Debian, /usr/include)")
  foreach(_setting IN ITEMS HOST_SPDLOG SYSTEM_INCLUDE)
    if(NOT MENDWELL_${_setting})
      if(NOT "$ENV{MENDWELL_${_setting}}" STREQUAL "")
        set(MENDWELL_${_setting} $ENV{MENDWELL_${_setting}})
      else()
        set(MENDWELL_${_setting} ${_default_${_setting}})
      endif()
      set(MENDWELL_${_setting} ${MENDWELL_${_setting}} CACHE PATH "${_about_${_setting}}" FORCE)
    endif()
  endforeach()
  if(NOT EXISTS ${MENDWELL_HOST_SPDLOG}/spdlog/sinks/sink.h)
    message(FATAL_ERROR "The host's spdlog is not at ${MENDWELL_HOST_SPDLOG}: put "
                        "../shared/msvc-abi beside the checkout or set MENDWELL_HOST_SPDLOG")
  endif()
  foreach(lib json fmt)
    set(_dir ${CMAKE_BINARY_DIR}/thirdparty-include/${lib})
    set(_name ${lib})
    if(lib STREQUAL "json")
      set(_name nlohmann)
    endif()
    if(NOT EXISTS ${MENDWELL_SYSTEM_INCLUDE}/${_name})
      message(FATAL_ERROR "${MENDWELL_SYSTEM_INCLUDE}/${_name} is missing: set "
                          "MENDWELL_SYSTEM_INCLUDE to a folder holding nlohmann/ and fmt/ (fmt 9), "
                          "or on Debian run scripts/setup.sh")
    endif()
    # A copy, not a link: Windows makes links only in Developer Mode. An older build's link goes
    # first, or the copy would be written through it.
    if(IS_SYMLINK ${_dir}/${_name})
      file(REMOVE ${_dir}/${_name})
    endif()
    file(COPY ${MENDWELL_SYSTEM_INCLUDE}/${_name} DESTINATION ${_dir})
    add_library(mendwell_thirdparty_${lib} INTERFACE)
    target_include_directories(mendwell_thirdparty_${lib} SYSTEM INTERFACE ${_dir})
    add_library(Mendwell::${lib} ALIAS mendwell_thirdparty_${lib})
  endforeach()
  target_compile_definitions(mendwell_thirdparty_fmt INTERFACE FMT_HEADER_ONLY)
  add_library(mendwell_thirdparty_spdlog INTERFACE)
  target_include_directories(mendwell_thirdparty_spdlog SYSTEM INTERFACE ${MENDWELL_HOST_SPDLOG})
  add_library(Mendwell::spdlog ALIAS mendwell_thirdparty_spdlog)
  # Its sinks take finished lines and hold no formatter.
  set(MENDWELL_HOST_SPDLOG_0_16 ON)
  if(MENDWELL_BUILD_TESTS)
    include(${CMAKE_CURRENT_LIST_DIR}/GTestFromSource.cmake)
  endif()
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(fmt REQUIRED)
  find_package(spdlog REQUIRED)
  add_library(Mendwell::json ALIAS nlohmann_json::nlohmann_json)
  add_library(Mendwell::fmt ALIAS fmt::fmt)
  add_library(Mendwell::spdlog ALIAS spdlog::spdlog)
  set(MENDWELL_HOST_SPDLOG_0_16 OFF)
endif()
