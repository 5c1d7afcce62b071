# A room's code sees only its own headers and those of the rooms it stands on: a header of a
# room above does not compile from a room below. Each probe is one include, checked for syntax
# with the include folders that CMake gives the room.
# -DCOMPILER=... -DROOMS=<build>/rooms
function(probe header expected)
  set(folders ${ARGN})
  set(flags)
  foreach(folder ${folders})
    list(APPEND flags -I${ROOMS}/${folder})
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/room-probe.cpp "#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++17 -fsyntax-only ${flags} ${CMAKE_CURRENT_BINARY_DIR}/room-probe.cpp
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(expected STREQUAL "builds" AND NOT status EQUAL 0)
    message(FATAL_ERROR "${header} does not compile from ${folders}")
  elseif(expected STREQUAL "refused" AND status EQUAL 0)
    message(FATAL_ERROR "${header} compiles from ${folders}, a room below it")
  endif()
endfunction()

probe("noise/model_registry.hpp" builds noise)
probe("program/command_line.hpp" refused noise)
probe("dialogue/console_dialogue.hpp" refused console bands noise tables)
probe("program/noise_picture.hpp" refused dialogue answer bands noise console)
probe("answer/band_answer.hpp" refused figure console)
probe("tables/curve_file.hpp" builds tables bands noise console)
probe("station/psd_files.hpp" builds station tables bands noise console)
probe("station/window_statistics.hpp" refused tables bands noise console)
probe("program/command_line.hpp" builds program dialogue answer figure station tables bands noise console)
probe("records/station_response.hpp" builds records station)
probe("records/station_response.hpp" refused station tables bands noise console)
probe("signal/window_psd.hpp" builds signal)
probe("signal/window_psd.hpp" refused station tables bands noise console)
probe("records/record_psds.hpp" builds records signal station tables bands noise console)
probe("records/record_psds.hpp" refused signal station tables bands noise console)
probe("program/record_run.hpp" refused records signal station tables bands noise console)
