#pragma once

// A fuzz search inside a GoogleTest, for readers of outside input: every file of a corpus kept in
// the repository first (the regression part), then a search for a time budget from a fresh seed.
//
// Two engines behind one call. In the plain build the search mutates the corpus and keeps every
// input that made the reader do something new (the marks a target sets with fuzzFeature), with
// mutations that know the format where a target gives them. In the sanitizer build, whose code
// carries clang's edge counters, libFuzzer runs the same target coverage-guided in a child
// process; the corpus replay stays in the test's own process.
//
// A target reports a fault by failing an expectation or by throwing; a crash (signal, sanitizer
// report) ends the process. Either way the input is written to a file named on stderr
// ("fuzz-crash-<name>-<hash>.bin"), and the run names its seed.
//
// Environment, for longer runs and replays:
//   CORVANE_FUZZ_SECONDS=S     search for S seconds instead of the test's own budget
//   CORVANE_FUZZ_SEED=N        the seed of an earlier run instead of a fresh one
//   CORVANE_FUZZ_RUNS=N        exactly N searched inputs (with the seed: the same inputs again)
//   CORVANE_FUZZ_INPUT=FILE    feed only this file (a reproducer), no corpus and no search
//   CORVANE_FUZZ_CRASH_DIR=DIR where reproducers are written (default: the temporary folder)
//   CORVANE_FUZZ_GROW_CORPUS=1 also write every input that found a fault into the corpus folder
//   CORVANE_FUZZ_KEEP_DIR=DIR  write the inputs the search kept (its grown corpus) there
//   CORVANE_FUZZ_ENGINE=mutation  the plain engine in the sanitizer build too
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

// splitmix64: small, seedable and the same on every platform (std's distributions are not).
class FuzzRandom final {
 public:
  explicit FuzzRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // A number in [0, bound); 0 for a bound of 0.
  std::size_t below(std::size_t bound);
  bool oneIn(std::size_t n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

struct FuzzOptions {
  // Names the run in reproducer files ("fuzz-crash-<name>-<hash>.bin") and in its log lines.
  std::string name;
  // Folder of seed inputs, read in name order; sub-folders are not read.
  std::filesystem::path corpus;
  // Tokens of the format that mutations insert (syntax the reader branches on).
  std::vector<std::string> dictionary;
  // The search after the corpus, in seconds.
  double seconds = 12;
  // Mutations never grow an input past this.
  std::size_t maxSize = 8 * 1024;
  // Mutations that know the format (chunk lengths and checksums, records, lines), taken for about
  // a third of the searched inputs. Returns the mutated input.
  std::function<std::string(const std::string& input, FuzzRandom& random)> structure;
};

// The files of a corpus folder, in name order. Empty when the folder is missing.
[[nodiscard]] std::vector<std::string> readFuzzCorpus(const std::filesystem::path& folder);

// Runs the target over the corpus and then searches. Fails the current test when the corpus is
// empty or when the target fails or throws on any input (printed, escaped, with the seed).
void runFuzz(const FuzzOptions& options, const std::function<void(std::string_view input)>& target);

// Inside a target: marks what the reader did with the current input (an outcome, a count class, an
// error kind). An input with a mark not seen before is kept for further mutation.
void fuzzFeature(std::string_view mark);
void fuzzFeature(std::string_view kind, std::uint64_t value);

// One mutation of input, from the dictionary and the other corpus entries, without the format's
// own mutations; exposed for the harness's own tests.
[[nodiscard]] std::string mutateFuzzInput(const std::string& input, const std::vector<std::string>& corpus,
                                          const std::vector<std::string>& dictionary, FuzzRandom& random,
                                          std::size_t maxSize);

// An input as a C-style escaped string, for failure messages.
[[nodiscard]] std::string escapedFuzzInput(std::string_view input, std::size_t limit = 512);

// The dictionary in libFuzzer's file format, one quoted entry a line.
[[nodiscard]] std::string libFuzzerDictionary(const std::vector<std::string>& dictionary);

}  // namespace corvane_testing
