# Pipes INPUT into PROGRAM, run with the optional ARGUMENTS (parted by "|"), and fails unless it exits with
# STATUS (0 when not given) and writes exactly the bytes of EXPECTED to standard output, and,
# when EXPECTED_ERRORS is given, of that file to standard error. Files rather than variables,
# so that NUL bytes survive.
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
string(REPLACE "|" ";" ARGUMENTS "${ARGUMENTS}")
get_filename_component(name ${EXPECTED} NAME)
set(actual ${CMAKE_CURRENT_BINARY_DIR}/${name}.actual)
execute_process(
  COMMAND ${PROGRAM} ${ARGUMENTS}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${actual}
  ERROR_FILE ${actual}.errors
  RESULT_VARIABLE status
  TIMEOUT 20)
if(NOT status STREQUAL STATUS)
  file(READ ${actual}.errors errors)
  message(FATAL_ERROR "exit status ${status}, not ${STATUS}; standard error:\n${errors}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${EXPECTED}
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "output differs from ${EXPECTED}; it is in ${actual}")
endif()
if(DEFINED EXPECTED_ERRORS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${actual}.errors ${EXPECTED_ERRORS}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "standard error differs from ${EXPECTED_ERRORS}; it is in ${actual}.errors")
  endif()
endif()
