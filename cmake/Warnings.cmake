# Compiler warnings for the project's own targets, and the sanitizers when asked for.
function(mendwell_warnings target)
  if(MSVC)
    # cl's own options, for Visual Studio's compiler (vs2022) and clang-cl alike: the standard as
    # written, __cplusplus as it is (cl says 199711 without /Zc), sources in UTF-8, C++ exceptions.
    target_compile_options(${target} PRIVATE /W4 /permissive- /Zc:__cplusplus /utf-8 /EHsc)
    if(MENDWELL_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Wno-missing-field-initializers)
  if(MENDWELL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

set(_clang FALSE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_clang TRUE)
endif()

# The module may leave no symbol open, except where the sanitizers' runtime lives in the
# executable alone, as clang's does.
set(MENDWELL_MODULE_NO_UNDEFINED -Wl,--no-undefined)

if(MENDWELL_SANITIZE)
  set(_checks address,undefined)
  if(_clang)
    # Only clang checks that a function called through a pointer has the pointer's type.
    string(APPEND _checks ",function")
    set(MENDWELL_MODULE_NO_UNDEFINED "")
  endif()
  add_compile_options(-fsanitize=${_checks} -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_checks})
endif()

if(MENDWELL_BUILD_FUZZERS)
  if(NOT _clang)
    message(FATAL_ERROR "MENDWELL_BUILD_FUZZERS needs clang (libFuzzer): use the fuzz preset")
  endif()
  # Coverage for libFuzzer in every library the targets reach; the targets link the fuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(MENDWELL_MODULE_NO_UNDEFINED "")
endif()
