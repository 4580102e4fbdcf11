# Builds each compile check of the build folder: those of PASSES must build, those of FAILS must
# fail on what they try to get past (the compiler names it), so that the failure is the one the
# check is about. A FAILS entry is target=word: the word the compiler's output must name.
#   cmake -DBUILD_DIR=<build> -DPASSES=<target> -DFAILS=<target=word;...> -P expect_build.cmake
foreach(target ${PASSES})
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target} should build:\n${output}")
  endif()
endforeach()
foreach(entry ${FAILS})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 word)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} built: a stream opened past the watch base's key")
  endif()
  if(NOT output MATCHES "${word}")
    message(FATAL_ERROR "${target} failed for another reason than ${word}:\n${output}")
  endif()
  message(STATUS "${target}: refused as it should be")
endforeach()
