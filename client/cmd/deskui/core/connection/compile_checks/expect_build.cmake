# Builds each compile check of the build folder: `opened_with_key` must build, the others must fail
# on the stream key (the compiler names it), so that the failure is the one the check is about.
#   cmake -DBUILD_DIR=<build> -DPASSES=<target> -DFAILS=<target;...> -P expect_build.cmake
foreach(target ${PASSES})
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${target} should build:\n${output}")
  endif()
endforeach()
foreach(target ${FAILS})
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${target}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${target} built: a stream opened without the watch base's key")
  endif()
  if(NOT output MATCHES "StreamKey")
    message(FATAL_ERROR "${target} failed for another reason than the stream key:\n${output}")
  endif()
  message(STATUS "${target}: refused as it should be")
endforeach()
