# Installs BUILD_DIR into the empty folder PREFIX and fails unless the program and its man page
# land where a Unix system looks for them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with status ${status}")
endif()
foreach(installed bin/nlnm-rms share/man/man1/nlnm-rms.1)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "${installed} is not installed")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/nlnm-rms --version RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed program does not start: status ${status}")
endif()
