# synthetic_records: channels and days of known noise as miniSEED, and their StationXML (see
# synthetic_records.cpp), into the build's bench/ folder. Included by the benchmarks and the
# Python module's tests, whichever comes first defining it.
if(NOT TARGET synthetic_records)
  add_executable(synthetic_records ${CMAKE_CURRENT_LIST_DIR}/synthetic_records.cpp)
  target_include_directories(synthetic_records PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(synthetic_records PRIVATE nlnm_station PkgConfig::LIBMSEED)
  set_target_properties(synthetic_records PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  nlnm_warnings(synthetic_records)
endif()
