include(CorvaneTestSuites)

# Small helpers so that an area of the code is one folder with one CMakeLists.txt.

# corvane_library(NAME SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library whose include root is the source folder of its program.
function(corvane_library NAME)
  cmake_parse_arguments(L "" "INCLUDE_ROOT" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${NAME} STATIC ${L_SOURCES})
  if(L_INCLUDE_ROOT)
    target_include_directories(${NAME} PUBLIC "${L_INCLUDE_ROOT}")
  endif()
  target_link_libraries(${NAME} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# corvane_test(NAME SOURCES ... [LIBS ...] [ENVIRONMENT ...] [TIMEOUT seconds per test])
# One GoogleTest executable, each of its suites registered with CTest. Widget tests run offscreen.
option(CORVANE_OPTIMIZE_TESTS "Compile test executables with the build type's optimisation" OFF)

function(corvane_test NAME)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The sanitizers run a test several times slower: a plain build's limit would only measure that.
  if(CORVANE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 8")
  endif()
  add_executable(${NAME} ${T_SOURCES})
  target_link_libraries(${NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest)
  # Test bodies are template-heavy and run for seconds: unoptimised and without debug information they
  # compile in half the time and link small.
  if(NOT CORVANE_OPTIMIZE_TESTS)
    target_compile_options(${NAME} PRIVATE -O0 -g0)
  endif()
  # The product libraries a test links carry line tables for App's crash reports; a test executable
  # needs none of them (symbols stay for its backtraces), and without them it is a fifth of the size.
  # Sanitizer reports keep their file and line.
  if(NOT CORVANE_SANITIZE)
    target_link_options(${NAME} PRIVATE -Wl,--strip-debug)
  endif()
  corvane_add_test_suites(${NAME} TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENVIRONMENT}")
endfunction()

# corvane_demo_samples(TARGET GENERATOR OUTPUT_DIR COMMENT)
# Runs a generator program at build time (offscreen) into a fresh folder of the demo run's samples.
function(corvane_demo_samples TARGET GENERATOR OUTPUT_DIR COMMENT)
  add_custom_command(OUTPUT "${OUTPUT_DIR}/.made"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${OUTPUT_DIR}"
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:${GENERATOR}> "${OUTPUT_DIR}"
    COMMAND ${CMAKE_COMMAND} -E touch "${OUTPUT_DIR}/.made"
    DEPENDS ${GENERATOR}
    COMMENT "${COMMENT}")
  add_custom_target(${TARGET} ALL DEPENDS "${OUTPUT_DIR}/.made")
endfunction()
