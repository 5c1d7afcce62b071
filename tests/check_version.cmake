# Fails unless `PROGRAM --version` and the man page MAN_PAGE carry the version that SOURCE_DIR's
# CMakeLists.txt gives the project, read from that file itself rather than from the build, and
# --version names the line editor LINE_EDITOR that the build chose; and unless every line of
# README that names a version of the program ("nlnm-rms X.Y.Z") names that one. README need
# name none, and one it names goes stale with the next release unless this test sees it.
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
file(STRINGS ${README} shown_lines REGEX "nlnm-rms [0-9]+\\.[0-9]+\\.[0-9]+")
string(REPLACE "." "\\." version_pattern ${version})
foreach(line IN LISTS shown_lines)
  if(NOT line MATCHES "nlnm-rms ${version_pattern}([^.0-9]|$)")
    message(FATAL_ERROR "${README} shows another version than ${version} in: ${line}")
  endif()
endforeach()
