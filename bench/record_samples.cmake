# record_samples: one channel's traces decoded by libmseed into numpy arrays, for the numpy
# reference of the station's PSDs (bench/psd_reference.py). Built where pkg-config finds libmseed
# (Debian: libmseed-dev, whose module is named "mseed"), into the build's bench/ folder. Included
# by the tests and the benchmarks, whichever comes first defining it.
if(NOT TARGET record_samples)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_search_module(MSEED QUIET IMPORTED_TARGET mseed libmseed)
  endif()
  if(MSEED_FOUND)
    add_executable(record_samples ${CMAKE_CURRENT_LIST_DIR}/record_samples.cpp)
    target_link_libraries(record_samples PRIVATE PkgConfig::MSEED)
    set_target_properties(record_samples PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
    nlnm_warnings(record_samples)
  endif()
endif()
