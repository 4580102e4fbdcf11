# Runs inside ctest (see CorvaneTestSuites.cmake): lists the suites of one test executable and adds
# a test for each. The list is kept beside the executable and made again when the executable is newer or
# the limit or environment it was made with changed.
if(NOT EXISTS "${CORVANE_SUITES_EXECUTABLE}")
  add_test("${CORVANE_SUITES_TARGET}_NOT_BUILT" "${CORVANE_SUITES_EXECUTABLE}")
  return()
endif()

string(MAKE_C_IDENTIFIER "${CORVANE_SUITES_TIMEOUT} ${CORVANE_SUITES_ENVIRONMENT}" settings)
# Each suite carries its executable's name as a label, so that a build of some executables runs just theirs
# (ctest -L, as .ci/sanitized does).
set(signature "# ${settings} labelled")
set(listed_signature "")
if(EXISTS "${CORVANE_SUITES_LIST}")
  file(STRINGS "${CORVANE_SUITES_LIST}" listed_signature LIMIT_COUNT 1)
endif()
if(NOT listed_signature STREQUAL signature OR "${CORVANE_SUITES_EXECUTABLE}" IS_NEWER_THAN "${CORVANE_SUITES_LIST}")
  execute_process(
    COMMAND "${CORVANE_SUITES_CMAKE}" -E env QT_QPA_PLATFORM=offscreen "${CORVANE_SUITES_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${CORVANE_SUITES_WORKING_DIRECTORY}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CORVANE_SUITES_EXECUTABLE} could not list its tests (${result}):\n${listing}\n${errors}")
  endif()
  # Suite lines start at the margin and end with a dot (typed and parameterised suites may carry a
  # "# TypeParam" comment); their tests follow, indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(suite AND line MATCHES "^  [^ ]")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()
  set(content "${signature}\n")
  foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
      continue()
    endif()
    math(EXPR timeout "${CORVANE_SUITES_TIMEOUT} * ${count_${suite}}")
    string(APPEND content
      "add_test([=[${suite}]=] [=[${CORVANE_SUITES_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${CORVANE_SUITES_WORKING_DIRECTORY}]=]"
      " TIMEOUT ${timeout} LABELS [=[${CORVANE_SUITES_TARGET}]=] ENVIRONMENT [=[${CORVANE_SUITES_ENVIRONMENT}]=])\n")
  endforeach()
  file(WRITE "${CORVANE_SUITES_LIST}" "${content}")
endif()
include("${CORVANE_SUITES_LIST}")
