# CPack's post-build step: a tar archive's entries are owned by root (0:0), not by the account
# that built it, so that unpacking as root gives files nobody else may change. CPack of this CMake
# version writes the builder's ids, so GNU tar writes the archive again.
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT archive MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(scratch ${archive}.root-owned)
  file(REMOVE_RECURSE ${scratch})
  file(MAKE_DIRECTORY ${scratch})
  execute_process(COMMAND tar -xzf ${archive} -C ${scratch} RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND tar --owner=0 --group=0 --numeric-owner --sort=name -czf ${archive}
                            -C ${scratch} Mendwell
                    RESULT_VARIABLE status)
  endif()
  file(REMOVE_RECURSE ${scratch})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not write ${archive} again with root as its owner (${status})")
  endif()
endforeach()
