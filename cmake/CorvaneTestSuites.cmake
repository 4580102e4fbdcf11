# corvane_add_test_suites(TARGET TIMEOUT seconds ENVIRONMENT list)
# Registers one CTest test per GoogleTest suite of an executable, named after the suite and running
# `TARGET --gtest_filter=Suite.*`. A process per test cost as much CPU time as the tests themselves
# (the program's start, its libraries and the Qt application); a process per suite keeps the
# suites apart and `ctest -R Suite` working at about half the cost. The suites are listed when
# ctest runs, from the executable as it is then (listed again whenever it is newer than the list).
# A suite's time limit is TIMEOUT for each of its tests.
function(corvane_add_test_suites TARGET)
  cmake_parse_arguments(S "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(CORVANE_SUITES_CMAKE \"${CMAKE_COMMAND}\")
set(CORVANE_SUITES_TARGET \"${TARGET}\")
set(CORVANE_SUITES_EXECUTABLE \"$<TARGET_FILE:${TARGET}>\")
set(CORVANE_SUITES_LIST \"${list_file}\")
set(CORVANE_SUITES_TIMEOUT \"${S_TIMEOUT}\")
set(CORVANE_SUITES_ENVIRONMENT \"${S_ENVIRONMENT}\")
set(CORVANE_SUITES_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${CORVANE_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

set(CORVANE_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CorvaneTestSuitesList.cmake")
