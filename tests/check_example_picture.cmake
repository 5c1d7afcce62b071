# Fails unless doc/example.svg, the picture the README shows, is what PROGRAM writes today for
# the command the README gives, byte for byte: the example cannot go stale.
execute_process(
  COMMAND ${PROGRAM} --model both --psd ${SOURCE_DIR}/doc/sensor.csv --plot ${OUTPUT} 0.1 10
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example's command failed with status ${status}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/doc/example.svg
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "doc/example.svg is not what the program writes today (${OUTPUT}); "
    "make it again: nlnm-rms --model both --psd doc/sensor.csv --plot doc/example.svg 0.1 10")
endif()
