# Registers a GoogleTest program with ctest: one entry per test suite (one
# process runs the whole suite), except the suites named in PER_TEST, which
# get one entry (and so one process) per test, for suites that crash on
# purpose or need a fresh process for each test. Suites named in SLOW also
# carry the label `slow`. The suites are listed when ctest runs, from the
# program itself, so a new test or suite needs no change here.
#
#   trelvio_add_test_suites(<target> LABEL <label> [TIMEOUT <seconds>]
#       [PER_TEST <suite>...] [SLOW <suite>...])
#
# Entry names: "<label>/<Suite>" for a suite, "<Suite>.<Test>" for a test.
function(trelvio_add_test_suites target)
  cmake_parse_arguments(arg "" "LABEL;TIMEOUT" "PER_TEST;SLOW" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  string(REPLACE ";" "|" per_test "${arg_PER_TEST}")
  string(REPLACE ";" "|" slow "${arg_SLOW}")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(TRELVIO_SUITES_PROGRAM \"$<TARGET_FILE:${target}>\")
set(TRELVIO_SUITES_LIST \"${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_list.txt\")
set(TRELVIO_SUITES_LABEL \"${arg_LABEL}\")
set(TRELVIO_SUITES_TIMEOUT \"${arg_TIMEOUT}\")
set(TRELVIO_SUITES_PER_TEST \"${per_test}\")
set(TRELVIO_SUITES_SLOW \"${slow}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuitesAdd.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
