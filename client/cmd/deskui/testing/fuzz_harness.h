#pragma once

// A bounded fuzz run inside a GoogleTest, for readers of outside input (Markdown, answers, scenario
// and preference files, subtitles): every file of a corpus kept in the repository, then a fixed
// number of seeded mutations of them, each handed to a target. The run is deterministic for a
// seed, so a failure in CI repeats on any machine.
//
// A target reports a fault by failing an expectation or by throwing; a crash (signal) writes the
// input that caused it to a file and names the file on stderr before the process dies.
//
// Environment, for longer runs or replays:
//   CORVANE_FUZZ_MUTATIONS=N   mutations instead of the test's own number
//   CORVANE_FUZZ_SEED=N        another seed
//   CORVANE_FUZZ_INPUT=FILE    feed only this file (a reproducer), no corpus and no mutations
//   CORVANE_FUZZ_CRASH_DIR=DIR where reproducers are written (default: the temporary folder)
//
// Plain C++ and GoogleTest only, so that tests without Qt use it too.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_testing {

struct FuzzOptions {
  // Names the run in reproducer files ("fuzz-crash-<name>-<hash>.bin").
  std::string name;
  // Folder of seed inputs, read in name order; sub-folders are not read.
  std::filesystem::path corpus;
  // Tokens of the format that mutations insert (syntax the reader branches on).
  std::vector<std::string> dictionary;
  int mutations = 1000;
  std::uint64_t seed = 20240611;
  // Mutations never grow an input past this.
  std::size_t maxSize = 8 * 1024;
};

// The files of a corpus folder, in name order. Empty when the folder is missing.
[[nodiscard]] std::vector<std::string> readFuzzCorpus(const std::filesystem::path& folder);

// Runs the target over the corpus and the mutations. Fails the current test when the corpus is
// empty or when the target throws (the input is printed, escaped, with the failure).
void runFuzz(const FuzzOptions& options, const std::function<void(std::string_view input)>& target);

// One seeded mutation of input, from the dictionary and the other corpus entries; exposed for
// the harness's own tests.
[[nodiscard]] std::string mutateFuzzInput(const std::string& input, const std::vector<std::string>& corpus,
                                          const std::vector<std::string>& dictionary, std::uint64_t& state,
                                          std::size_t maxSize);

// An input as a C-style escaped string, for failure messages.
[[nodiscard]] std::string escapedFuzzInput(std::string_view input, std::size_t limit = 512);

}  // namespace corvane_testing
