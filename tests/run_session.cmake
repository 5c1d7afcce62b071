# Pipes INPUT into PROGRAM and fails unless it exits 0 with exactly the bytes of EXPECTED on
# standard output. Files rather than variables, so that NUL bytes survive.
get_filename_component(name ${EXPECTED} NAME)
set(actual ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
execute_process(
  COMMAND ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${actual}
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 20)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, standard error:\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${EXPECTED}
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "output differs from ${EXPECTED}; it is in ${actual}")
endif()
