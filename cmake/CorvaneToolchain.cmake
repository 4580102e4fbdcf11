# Compiler and linker settings shared by every program of the build.

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # lld links in a tenth of GNU ld's time.
  find_program(CORVANE_LLD NAMES ld.lld-16 ld.lld)
  if(CORVANE_LLD)
    # -fuse-ld=lld alone takes whatever ld.lld is first on the path (Debian's default is lld 14).
    add_link_options(-fuse-ld=lld --ld-path=${CORVANE_LLD})
    execute_process(COMMAND ${CORVANE_LLD} --version OUTPUT_VARIABLE CORVANE_LLD_VERSION)
    if(CORVANE_LLD_VERSION MATCHES "LLD ([0-9]+)" AND CMAKE_MATCH_1 GREATER_EQUAL 15)
      # Relative relocations packed into a bitmap: the loader reads a few kilobytes at start instead of
      # megabytes of relocation records (glibc 2.36 reads them).
      add_link_options(-Wl,-z,pack-relative-relocs)
    endif()
  endif()
  # A crash report needs function names and lines, not variables: line tables are a fraction of full
  # debug information and of its compile and link time.
  set(CORVANE_DEBUG_INFO -gline-tables-only)
else()
  set(CORVANE_DEBUG_INFO -g1)
endif()

foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O2 ${CORVANE_DEBUG_INFO} -DNDEBUG")
endforeach()

# Unity builds: a library's sources compile in batches, so that the headers they share (Qt, QCoro,
# gRPC, the generated protocol) are read and their templates instantiated once per batch instead of
# once per file. Batches of sixteen took 30 % less compile time than batches of eight on our largest
# libraries. File-local names must therefore be unique within their library.
option(CORVANE_UNITY_BUILD "Compile each library's sources in batches" ON)
if(CORVANE_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()

# make test-asan: every program and test with AddressSanitizer and UndefinedBehaviorSanitizer.
option(CORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Edge counters and comparison traces for libFuzzer's coverage-guided search of the fuzz tests
  # (5 % more compile time on top of the sanitizers); code without a fuzzer ignores them.
  option(CORVANE_FUZZ_COVERAGE "Coverage-guided fuzz tests (libFuzzer) in the sanitizer build" ON)
  if(CORVANE_FUZZ_COVERAGE)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
