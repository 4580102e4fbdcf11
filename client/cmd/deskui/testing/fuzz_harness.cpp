#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

namespace corvane_testing {
namespace {

// splitmix64: small, seedable and the same on every platform (std's distributions are not).
std::uint64_t nextFuzzRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::size_t fuzzBelow(std::uint64_t& state, std::size_t bound) {
  return bound == 0 ? 0 : static_cast<std::size_t>(nextFuzzRandom(state) % bound);
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// What the crash handler writes: the input being fed and where it goes. Set before each input,
// read only from the handler (which may use async-signal-safe calls only).
struct CrashRecord {
  const char* data = nullptr;
  std::size_t size = 0;
  char path[1024] = {};
};
CrashRecord g_fuzzCrash;

void writeFuzzCrash(int signal) {
  if (g_fuzzCrash.path[0] != '\0') {
    const int fd = ::open(g_fuzzCrash.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      std::size_t done = 0;
      while (done < g_fuzzCrash.size) {
        const ssize_t n = ::write(fd, g_fuzzCrash.data + done, g_fuzzCrash.size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
      static const char prefix[] = "\nfuzz: the input of this crash is in ";
      (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
      (void)!::write(STDERR_FILENO, g_fuzzCrash.path, std::strlen(g_fuzzCrash.path));
      (void)!::write(STDERR_FILENO, "\n", 1);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

class CrashHandlers final {
 public:
  CrashHandlers() {
    for (int s : kSignals) previous_[index(s)] = std::signal(s, writeFuzzCrash);
  }
  ~CrashHandlers() {
    for (int s : kSignals) std::signal(s, previous_[index(s)]);
    g_fuzzCrash = {};
  }
  CrashHandlers(const CrashHandlers&) = delete;
  CrashHandlers& operator=(const CrashHandlers&) = delete;

 private:
  static constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  static std::size_t index(int s) {
    return static_cast<std::size_t>(std::find(std::begin(kSignals), std::end(kSignals), s) - std::begin(kSignals));
  }
  void (*previous_[5])(int) = {};
};

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string readFuzzFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void pointCrashRecordAt(const std::string& name, std::string_view input) {
  std::string folder = environmentText("CORVANE_FUZZ_CRASH_DIR");
  if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(input)));
  const std::string path = folder + "/fuzz-crash-" + name + "-" + hash + ".bin";
  const std::size_t n = std::min(path.size(), sizeof g_fuzzCrash.path - 1);
  std::memcpy(g_fuzzCrash.path, path.data(), n);
  g_fuzzCrash.path[n] = '\0';
  g_fuzzCrash.data = input.data();
  g_fuzzCrash.size = input.size();
}

}  // namespace

std::vector<std::string> readFuzzCorpus(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  corpus.reserve(files.size());
  for (const auto& file : files) corpus.push_back(readFuzzFile(file));
  return corpus;
}

std::string escapedFuzzInput(std::string_view input, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < input.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(input[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (input.size() > limit) out += "…";
  return out;
}

std::string mutateFuzzInput(const std::string& input, const std::vector<std::string>& corpus,
                            const std::vector<std::string>& dictionary, std::uint64_t& state, std::size_t maxSize) {
  std::string out = input;
  const std::size_t rounds = 1 + fuzzBelow(state, 4);
  for (std::size_t round = 0; round < rounds; ++round) {
    const std::size_t at = fuzzBelow(state, out.size() + 1);
    switch (fuzzBelow(state, 9)) {
      case 0:  // flip one bit
        if (!out.empty()) out[fuzzBelow(state, out.size())] ^= static_cast<char>(1u << fuzzBelow(state, 8));
        break;
      case 1:  // any byte in place
        if (!out.empty()) out[fuzzBelow(state, out.size())] = static_cast<char>(fuzzBelow(state, 256));
        break;
      case 2:  // insert a byte
        out.insert(at, 1, static_cast<char>(fuzzBelow(state, 256)));
        break;
      case 3:  // delete a short range
        if (!out.empty()) out.erase(std::min(at, out.size() - 1), 1 + fuzzBelow(state, 16));
        break;
      case 4:  // insert a token of the format
        if (!dictionary.empty()) out.insert(at, dictionary[fuzzBelow(state, dictionary.size())]);
        break;
      case 5: {  // repeat a token, for deep nesting and long runs
        if (dictionary.empty()) break;
        const std::string& token = dictionary[fuzzBelow(state, dictionary.size())];
        std::string run;
        for (std::size_t n = 2 + fuzzBelow(state, 62); n > 0; --n) run += token;
        out.insert(at, run);
        break;
      }
      case 6: {  // copy a range elsewhere
        if (out.empty()) break;
        const std::size_t from = fuzzBelow(state, out.size());
        const std::string piece = out.substr(from, 1 + fuzzBelow(state, 64));
        out.insert(fuzzBelow(state, out.size() + 1), piece);
        break;
      }
      case 7: {  // splice with another entry
        if (corpus.empty()) break;
        const std::string& other = corpus[fuzzBelow(state, corpus.size())];
        out = out.substr(0, at) + other.substr(fuzzBelow(state, other.size() + 1));
        break;
      }
      default:  // cut short
        out.resize(at);
        break;
    }
    if (out.size() > maxSize) out.resize(maxSize);
  }
  return out;
}

void runFuzz(const FuzzOptions& options, const std::function<void(std::string_view input)>& target) {
  const CrashHandlers handlers;
  int failures = 0;
  const auto failedParts = [] {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
  };
  const auto feed = [&](const std::string& input) {
    pointCrashRecordAt(options.name, input);
    const int before = failedParts();
    try {
      target(input);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw " << e.what();
    } catch (...) {
      ADD_FAILURE() << "threw a value that is no exception";
    }
    if (failedParts() > before) {
      ++failures;
      ADD_FAILURE() << "on the input \"" << escapedFuzzInput(input) << "\"";
    }
  };

  if (const std::string replay = environmentText("CORVANE_FUZZ_INPUT"); !replay.empty()) {
    feed(readFuzzFile(replay));
    return;
  }
  const std::vector<std::string> corpus = readFuzzCorpus(options.corpus);
  ASSERT_FALSE(corpus.empty()) << "no fuzz corpus in " << options.corpus;
  for (const std::string& input : corpus) feed(input);

  int mutations = options.mutations;
  if (const std::string n = environmentText("CORVANE_FUZZ_MUTATIONS"); !n.empty()) mutations = std::stoi(n);
  std::uint64_t state = options.seed;
  if (const std::string s = environmentText("CORVANE_FUZZ_SEED"); !s.empty()) state = std::stoull(s);
  std::string previous;
  for (int i = 0; i < mutations && failures < 5; ++i) {
    // Mostly fresh from the corpus, sometimes compounding the last mutant.
    const bool compound = !previous.empty() && fuzzBelow(state, 3) == 0;
    const std::string& base = compound ? previous : corpus[fuzzBelow(state, corpus.size())];
    previous = mutateFuzzInput(base, corpus, options.dictionary, state, options.maxSize);
    feed(previous);
  }
}

}  // namespace corvane_testing
