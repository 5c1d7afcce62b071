# Fails unless doc/PICTURE, a picture the README shows, is what PROGRAM writes today for the
# command the README gives (ARGUMENTS, parted by "|", ending with the picture's option, to which
# the picture's file is given), byte for byte: the example cannot go stale.
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
string(REPLACE "{SOURCE}" "${SOURCE_DIR}" arguments "${arguments}")
execute_process(
  COMMAND ${PROGRAM} ${arguments} ${OUTPUT}
  OUTPUT_QUIET ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example's command failed with status ${status}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/doc/${PICTURE}
  RESULT_VARIABLE differs)
if(differs)
  string(REPLACE ";" " " shown "${ARGUMENTS}")
  message(FATAL_ERROR "doc/${PICTURE} is not what the program writes today (${OUTPUT}); "
    "make it again: nlnm-rms ${shown} doc/${PICTURE}")
endif()
