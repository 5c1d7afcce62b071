# Installs BUILD_DIR into the empty folder PREFIX and fails unless the program and its man page
# land where a Unix system looks for them; with PYTHON, the module nlnm_rms in PYTHON_DIR of the
# prefix, where that interpreter imports it with no setting but its path.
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

if(PYTHON)
  set(site ${PREFIX}/${PYTHON_DIR})
  if(PYTHON_DIR STREQUAL "" OR IS_ABSOLUTE "${PYTHON_DIR}" OR NOT EXISTS ${site}/nlnm_rms/__init__.py)
    message(FATAL_ERROR "nlnm_rms is not installed in ${PYTHON_DIR} of the prefix")
  endif()
  # A clean environment: no LD_LIBRARY_PATH, no PYTHONPATH but the prefix's, away from the build.
  execute_process(
    COMMAND env -i PATH=/usr/bin:/bin PYTHONPATH=${site} PYTHONDONTWRITEBYTECODE=1 ${PYTHON}
      ${CMAKE_CURRENT_LIST_DIR}/installed_module.py ${site}
    WORKING_DIRECTORY ${PREFIX}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed module does not load or answer: status ${status}")
  endif()
endif()
