# Fails unless `PROGRAM --version` and the man page MAN_PAGE carry the version that SOURCE_DIR's
# CMakeLists.txt gives the project, read from that file itself rather than from the build, and
# --version names the line editor LINE_EDITOR that the build chose.
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(")
if(NOT project_line MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)")
  message(FATAL_ERROR "no version in: ${project_line}")
endif()
set(version ${CMAKE_MATCH_1})
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE shown RESULT_VARIABLE status)
set(expected "nlnm-rms ${version} (line editing: ${LINE_EDITOR})\n")
if(NOT status EQUAL 0 OR NOT shown STREQUAL expected)
  message(FATAL_ERROR "--version says \"${shown}\" (status ${status}), not \"${expected}\"")
endif()
file(STRINGS ${MAN_PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"nlnm-rms ${version}\"")
  message(FATAL_ERROR "the man page's title line is \"${title}\", not of version ${version}")
endif()
