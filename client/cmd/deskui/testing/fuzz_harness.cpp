/*
 * Feeds a test's target its corpus and then inputs mutated from it, either searching in this
 * process or, when built with CORVANE_FUZZ_LIBFUZZER, starting the same test again in a child that
 * libFuzzer drives. runFuzz chooses the path from environment variables, and on both paths
 * feedTarget turns a failed expectation or an exception into a verdict. Marks a target reports
 * through fuzzFeature steer the search towards inputs that showed something new. The crash record,
 * the mark list and the child's target are globals, because signal handlers and plain callbacks
 * carry no context, so each must be set before an input is fed.
 */
#include "testing/fuzz_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <unordered_set>

extern char** environ;

#ifdef CORVANE_FUZZ_LIBFUZZER
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const std::uint8_t* data, std::size_t size));
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);
#endif

namespace corvane_testing {
namespace {

// The result depends on the bytes alone, so an input keeps its file name from one run to the next,
// which std::hash does not promise.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

std::string hashName(std::string_view bytes) {
  // Sixteen digits and the terminator; the zero padding gives all names the same length.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
  return hash;
}

// What the crash handler writes: the input being fed and where it goes. Set before each input,
// read only from the handler (which may use async-signal-safe calls only).
struct CrashRecord {
  // Borrowed, not copied: the bytes must stay alive and unchanged while the target runs on them.
  const char* data = nullptr;
  std::size_t size = 0;
  // Fixed arrays, because the handler may not allocate. An empty path means that no input has been
  // recorded, and the handler then writes nothing.
  char path[1024] = {};
  char seedLine[160] = {};
};
CrashRecord g_fuzzCrash;

// write may take fewer bytes than it was given, so the loop goes on from where it stopped; an
// error or a zero result ends it, so that the handler cannot spin forever.
void writeAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void writeFuzzCrash(int signal) {
  if (g_fuzzCrash.path[0] != '\0') {
    const int fd = ::open(g_fuzzCrash.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      writeAll(fd, g_fuzzCrash.data, g_fuzzCrash.size);
      ::close(fd);
      static const char prefix[] = "\nfuzz: the input of this crash is in ";
      (void)!::write(STDERR_FILENO, prefix, sizeof prefix - 1);
      (void)!::write(STDERR_FILENO, g_fuzzCrash.path, std::strlen(g_fuzzCrash.path));
      (void)!::write(STDERR_FILENO, "\n", 1);
      (void)!::write(STDERR_FILENO, g_fuzzCrash.seedLine, std::strlen(g_fuzzCrash.seedLine));
    }
  }
  // The default action is restored first, since the raised signal would otherwise enter this
  // handler again. Raising it ends the process with the original signal, which is what a waiting
  // parent should see.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Holds the handlers for one scope and puts the earlier ones back at its end, so that tests
// running afterwards are not affected.
class CrashHandlers final {
 public:
  CrashHandlers() {
    for (int s : kSignals) previous_[index(s)] = std::signal(s, writeFuzzCrash);
  }
  ~CrashHandlers() {
    for (int s : kSignals) std::signal(s, previous_[index(s)]);
    // The record still points into an input that may be gone by now; clearing it drops that
    // pointer along with the path.
    g_fuzzCrash = {};
  }
  CrashHandlers(const CrashHandlers&) = delete;
  CrashHandlers& operator=(const CrashHandlers&) = delete;

 private:
  // previous_ has one slot for each entry here, so a signal added to this list needs a larger
  // array too.
  static constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  // The position in kSignals: SIGBUS gives 2. A signal outside the list would give 5, one past the
  // end of previous_, so call this only with listed signals.
  static std::size_t index(int s) {
    return static_cast<std::size_t>(std::find(std::begin(kSignals), std::end(kSignals), s) - std::begin(kSignals));
  }
  void (*previous_[5])(int) = {};
};

// A variable that is unset and one that is set to nothing look the same to the callers.
std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// A file that cannot be opened reads as an empty input; no error is raised.
std::string readFuzzFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFuzzFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path crashFolder() {
  // A child runs the test's own set-up again, which may point the variable elsewhere: the parent's wins.
  std::string folder = environmentText("CORVANE_FUZZ_CHILD_CRASH_DIR");
  if (folder.empty()) folder = environmentText("CORVANE_FUZZ_CRASH_DIR");
  return folder.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(folder);
}

// The name comes from the content, so the same failing input overwrites its own file instead of
// adding another.
std::filesystem::path crashPath(const std::string& name, std::string_view input) {
  return crashFolder() / ("fuzz-crash-" + name + "-" + hashName(input) + ".bin");
}

// Works out the path ahead of time, since building strings allocates and the handler must not. The
// input itself is only pointed at.
void pointCrashRecordAt(const std::string& name, std::string_view input) {
  const std::string path = crashPath(name, input).string();
  // One byte stays free for the terminator; a longer path is cut.
  const std::size_t n = std::min(path.size(), sizeof g_fuzzCrash.path - 1);
  std::memcpy(g_fuzzCrash.path, path.data(), n);
  g_fuzzCrash.path[n] = '\0';
  g_fuzzCrash.data = input.data();
  g_fuzzCrash.size = input.size();
}

// Runs the target on one input; true when it failed an expectation or threw. Its results are
// caught and reported again, so that the verdict does not depend on who else listens.
bool feedTarget(const std::function<void(std::string_view)>& target, std::string_view input) {
  ::testing::TestPartResultArray parts;
  std::string thrown;
  {
    // The reporter lives in this inner scope only. It must be gone before the results are reported
    // again below, or they would land in parts once more instead of reaching the test.
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &parts);
    try {
      target(input);
    } catch (const std::exception& e) {
      thrown = std::string("threw ") + e.what();
    } catch (...) {
      thrown = "threw a value that is no exception";
    }
  }
  // An exception counts as a failure even when no expectation failed; parts that did not fail are
  // passed on without changing the verdict.
  bool failed = !thrown.empty();
  for (int i = 0; i < parts.size(); ++i) {
    const ::testing::TestPartResult& part = parts.GetTestPartResult(i);
    failed = failed || part.failed();
    ::testing::internal::AssertHelper(part.type(), part.file_name() ? part.file_name() : "", part.line_number(),
                                      part.message()) = ::testing::Message();
  }
  if (!thrown.empty()) ADD_FAILURE() << thrown;
  return failed;
}

// A fresh seed per run, so that every CI run searches somewhere new; the run prints it.
std::uint64_t chooseSeed() {
  // A given seed is taken as it is; text that is not a number makes stoull throw.
  if (const std::string s = environmentText("CORVANE_FUZZ_SEED"); !s.empty()) return std::stoull(s);
  std::random_device device;
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The mask clears the top bit, so the seed also fits a signed 64-bit integer.
  return ((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now) & 0x7fffffffffffffffULL;
}

double searchSeconds(const FuzzOptions& options) {
  if (const std::string s = environmentText("CORVANE_FUZZ_SECONDS"); !s.empty()) return std::stod(s);
  return options.seconds;
}

long long exactRuns() {
  const std::string n = environmentText("CORVANE_FUZZ_RUNS");
  // -1 means that no count was given and time limits the search. 0 is a real count: the corpus is
  // fed and nothing is searched.
  return n.empty() ? -1 : std::stoll(n);
}

// Features of the input being fed, set by fuzzFeature; null outside a feed.
std::vector<std::uint64_t>* g_features = nullptr;

#ifdef CORVANE_FUZZ_LIBFUZZER
// Extra coverage counters libFuzzer reads beside the edge counters: the marks of fuzzFeature.
constexpr std::size_t kExtraCounters = 1 << 14;
// libFuzzer finds these counters by the section's name, so the name must stay exactly this.
__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t g_extraCounters[kExtraCounters];
// Set by runChild; it sends marks to the counters above instead of to g_features.
bool g_inChild = false;
#endif

// Does nothing unless the variable is set, so an ordinary run leaves the corpus as it is. Names by
// content mean that keeping an input twice leaves one file.
void keepFound(const FuzzOptions& options, std::string_view input) {
  if (environmentText("CORVANE_FUZZ_GROW_CORPUS").empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(options.corpus, ec);
  writeFuzzFile(options.corpus / ("found-" + hashName(input) + ".bin"), input);
}

std::string seedAdvice(const FuzzOptions& options, std::uint64_t seed, long long run) {
  std::ostringstream advice;
  advice << "fuzz " << options.name << ": seed " << seed;
  // Inputs are counted from 0, so input 41 needs 42 runs. The earlier ones have to run again too,
  // because the random state and the pool that led to input 41 build up through them.
  if (run >= 0) advice << ", searched input " << run << " (CORVANE_FUZZ_SEED=" << seed << " CORVANE_FUZZ_RUNS=" << run + 1 << " repeats it)";
  return advice.str();
}

// Mutations -------------------------------------------------------------------------------------

const char* const kInterestingNumbers[] = {
    "0", "-1", "1", "-0", "255", "256", "65535", "65536", "2147483647", "2147483648", "-2147483649", "4294967295",
    "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775809", "18446744073709551616",
    "99999999999999999999999", "1e308", "1e-400", "NaN", "0x7fffffff", "00000000001"};

constexpr std::uint32_t kInterestingWords[] = {0,          1,          0x7f,       0x80,       0xff,      0x100,
                                               0x7fff,     0x8000,     0xffff,     0x10000,    0x7fffffff, 0x80000000,
                                               0xfffffffe, 0xffffffff, 0x3fff,     0x4000};

// Each piece keeps its newline, so joined gives back exactly the same text. "a\nb" becomes "a\n"
// and "b", "a\n" becomes "a\n" and an empty piece, and an empty text is one empty piece.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const auto& p : pieces) out += p;
  return out;
}

void mutateLines(std::string& out, FuzzRandom& random) {
  std::vector<std::string> lines = splitLines(out);
  if (lines.empty()) return;
  // a and b may be the same line: a swap then changes nothing, and a block is that single line.
  const std::size_t a = random.below(lines.size());
  const std::size_t b = random.below(lines.size());
  switch (random.below(5)) {
    case 0:
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(a), lines[b]);
      break;
    case 1:
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(a));
      break;
    case 2:
      std::swap(lines[a], lines[b]);
      break;
    case 3: {  // a block of lines repeated
      const std::size_t from = std::min(a, b);
      const std::size_t to = std::max(a, b) + 1;
      // Copied out first, since a vector may not insert a range of its own elements.
      const std::vector<std::string> block(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                           lines.begin() + static_cast<std::ptrdiff_t>(to));
      for (std::size_t n = 1 + random.below(3); n > 0; --n) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to), block.begin(), block.end());
      }
      break;
    }
    default: {  // line endings changed
      std::string& line = lines[a];
      // The last piece may have no newline, and is then left alone.
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        line += random.oneIn(2) ? "\r\n" : "\r";
      }
      break;
    }
  }
  out = joined(lines);
}

// Looks for a digit from a random place, going round at most once, then widens to the whole run of
// digits. In "ab12c", a start at "2" replaces all of "12". A minus sign is not part of the run, so
// "-5" can become "--1".
void mutateNumber(std::string& out, FuzzRandom& random) {
  if (out.empty()) return;
  std::size_t at = random.below(out.size());
  std::size_t tries = out.size();
  while (tries-- > 0 && !(out[at] >= '0' && out[at] <= '9')) at = (at + 1) % out.size();
  // Still no digit after the full round: the text holds none and stays as it is.
  if (!(out[at] >= '0' && out[at] <= '9')) return;
  std::size_t start = at;
  while (start > 0 && out[start - 1] >= '0' && out[start - 1] <= '9') --start;
  std::size_t end = at;
  while (end < out.size() && out[end] >= '0' && out[end] <= '9') ++end;
  const char* number = kInterestingNumbers[random.below(std::size(kInterestingNumbers))];
  out.replace(start, end - start, number);
}

void mutateWord(std::string& out, FuzzRandom& random) {
  if (out.empty()) return;
  const std::uint32_t value = kInterestingWords[random.below(std::size(kInterestingWords))];
  const std::size_t width = std::size_t{1} << random.below(3);  // 1, 2 or 4 bytes
  const std::size_t at = random.below(out.size());
  const bool bigEndian = random.oneIn(2);
  // A field that would run past the end is cut there, so the input keeps its length.
  for (std::size_t i = 0; i < width && at + i < out.size(); ++i) {
    // Only the low bytes that fit the width are written. 0x10000 in four big-endian bytes uses the
    // shifts 24, 16, 8 and 0 and gives 00 01 00 00; in two bytes it gives 00 00.
    const std::size_t shift = 8 * (bigEndian ? width - 1 - i : i);
    out[at + i] = static_cast<char>((value >> shift) & 0xff);
  }
}

}  // namespace

// The sequence follows from the seed alone, with no outside state; repeating a run by its seed
// rests on this.
std::uint64_t FuzzRandom::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A bound of 0 gives 0 without a draw instead of dividing by zero, but 0 is no valid index into
// something empty, so callers check for that themselves.
std::size_t FuzzRandom::below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(next() % bound); }

std::vector<std::string> readFuzzCorpus(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // With the error code, a missing folder gives an empty corpus instead of an exception; runFuzz
  // turns that into a failed assertion.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order differs between machines. Sorting fixes each entry's place in the pool, so
  // that a seed picks the same bases everywhere.
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  corpus.reserve(files.size());
  for (const auto& file : files) corpus.push_back(readFuzzFile(file));
  return corpus;
}

// The limit counts bytes of the input, not of the result, which can be up to four times as long
// because a byte such as a tab becomes \x09.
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

// One quoted entry per line, as libFuzzer's -dict option reads them. Unlike escapedFuzzInput, a
// newline is written as \x0A, because the format has no \n escape.
std::string libFuzzerDictionary(const std::vector<std::string>& dictionary) {
  std::string out;
  for (const std::string& entry : dictionary) {
    if (entry.empty()) continue;
    out += '"';
    for (unsigned char c : entry) {
      if (c == '\\' || c == '"') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    }
    out += "\"\n";
  }
  return out;
}

void fuzzFeature(std::string_view mark) {
  const std::uint64_t h = fnv1a(mark);
#ifdef CORVANE_FUZZ_LIBFUZZER
  if (g_inChild) {
    // Different marks can share a slot, since the hash is reduced to the number of counters.
    std::uint8_t& counter = g_extraCounters[h % kExtraCounters];
    // Stops at 255: wrapping round to 0 would make the mark look as if it had never been hit.
    if (counter < 255) ++counter;
    return;
  }
#endif
  // Marks set outside a feed are dropped. Repeats within one feed are kept here, and seen_ sorts
  // them out.
  if (g_features != nullptr) g_features->push_back(h);
}

void fuzzFeature(std::string_view kind, std::uint64_t value) {
  // Counts in classes, as coverage counters are: 0, 1, 2, 3, 4-7, 8-15, ...
  std::uint64_t bucket = value;
  // From 4 on, each doubling is one class: 5 halves to 2 and stays in class 4, 8 gives 5, and 20
  // halves to 10, 5 and 2 and gives 6. Without classes, each new count would look like progress
  // and fill the pool.
  if (value >= 4) {
    bucket = 4;
    while ((value >>= 1) >= 4) ++bucket;
  }
  fuzzFeature(std::string(kind) + "#" + std::to_string(bucket));
}

// Stacks one to four small changes on a copy of the input. The result depends on the order of the
// random draws, so adding, removing or moving a draw or a case changes what an earlier seed leads
// to.
std::string mutateFuzzInput(const std::string& input, const std::vector<std::string>& corpus,
                            const std::vector<std::string>& dictionary, FuzzRandom& random, std::size_t maxSize) {
  std::string out = input;
  const std::size_t rounds = 1 + random.below(4);
  for (std::size_t round = 0; round < rounds; ++round) {
    // May equal the size, which is a valid place to insert at the end; cases that need an existing
    // byte draw their own place or clamp this one.
    const std::size_t at = random.below(out.size() + 1);
    switch (random.below(12)) {
      case 0:  // flip one bit
        if (!out.empty()) out[random.below(out.size())] ^= static_cast<char>(1u << random.below(8));
        break;
      case 1:  // any byte in place
        if (!out.empty()) out[random.below(out.size())] = static_cast<char>(random.below(256));
        break;
      case 2:  // insert a byte
        out.insert(at, 1, static_cast<char>(random.below(256)));
        break;
      case 3:  // delete a short range
        // Clamped to the last byte, so that something is deleted; erase itself stops at the end
        // when the count reaches further.
        if (!out.empty()) out.erase(std::min(at, out.size() - 1), 1 + random.below(16));
        break;
      case 4:  // insert a token of the format
        if (!dictionary.empty()) out.insert(at, dictionary[random.below(dictionary.size())]);
        break;
      case 5: {  // repeat a token, for deep nesting and long runs
        if (dictionary.empty()) break;
        const std::string& token = dictionary[random.below(dictionary.size())];
        std::string run;
        // Between 2 and 63 copies.
        for (std::size_t n = 2 + random.below(62); n > 0; --n) run += token;
        out.insert(at, run);
        break;
      }
      case 6: {  // copy a range elsewhere
        if (out.empty()) break;
        const std::size_t from = random.below(out.size());
        const std::string piece = out.substr(from, 1 + random.below(64));
        out.insert(random.below(out.size() + 1), piece);
        break;
      }
      case 7: {  // splice with another entry
        if (corpus.empty()) break;
        const std::string& other = corpus[random.below(corpus.size())];
        // The front of this input and the tail of the other; either part may be empty.
        out = out.substr(0, at) + other.substr(random.below(other.size() + 1));
        break;
      }
      case 8:  // lines: repeated, dropped, swapped, their endings changed
        mutateLines(out, random);
        break;
      case 9:  // a number at its bounds
        mutateNumber(out, random);
        break;
      case 10:  // a binary field at its bounds
        mutateWord(out, random);
        break;
      default:  // cut short
        out.resize(at);
        break;
    }
    // Cut after each round, so that growth does not add up across rounds.
    if (out.size() > maxSize) out.resize(maxSize);
  }
  return out;
}

namespace {

// The search inside this process. It keeps references to the options and the target, so both must
// outlive it.
class PlainSearch final {
 public:
  PlainSearch(const FuzzOptions& options, const std::function<void(std::string_view)>& target)
      : options_(options), target_(target) {}

  // Feeds one input; true when it showed a mark not seen before.
  bool feed(const std::string& input, long long run) {
    // Comes before the target runs, so that a crash is recorded under this input and not the one
    // before.
    pointCrashRecordAt(options_.name, input);
    std::vector<std::uint64_t> features;
    g_features = &features;
    const bool failed = feedTarget(target_, input);
    // The vector is local to this call, so the pointer must not outlive it.
    g_features = nullptr;
    if (failed) {
      ++failures_;
      const std::filesystem::path written = crashPath(options_.name, input);
      writeFuzzFile(written, input);
      keepFound(options_, input);
      ADD_FAILURE() << "on the input \"" << escapedFuzzInput(input) << "\" (written to " << written.string() << "; "
                    << (run < 0 ? std::string("a corpus entry")
                                : seedAdvice(options_, seed_, run) + "; once mended, keep it as a fixed case in " +
                                      options_.corpus.string())
                    << ")";
      // The marks of a failing input are not recorded, and it does not join the pool; the search
      // goes on from inputs that pass.
      return false;
    }
    bool fresh = false;
    // The insert stands first on purpose: with fresh in front, the || would skip it after the
    // first new mark and leave the others unrecorded.
    for (const std::uint64_t f : features) fresh = seen_.insert(f).second || fresh;
    return fresh;
  }

  void run(const std::vector<std::string>& corpus) {
    // The corpus is fed first, so its marks are already in seen_ and only what goes beyond them
    // counts as new.
    for (const std::string& input : corpus) {
      (void)feed(input, -1);
      pool_.push_back(input);
    }
    seed_ = chooseSeed();
    const std::string line = seedAdvice(options_, seed_, -1) + "\n";
    // The handler cannot format text, so the seed's line is prepared here. It stays empty while
    // the corpus is being fed, when no seed is involved yet.
    std::snprintf(g_fuzzCrash.seedLine, sizeof g_fuzzCrash.seedLine, "%s", line.c_str());
    const long long runs = exactRuns();
    const double seconds = searchSeconds(options_);
    std::printf("[fuzz] %s: seed %llu, searching %s (CORVANE_FUZZ_SEED=%llu searches the same inputs)\n",
                options_.name.c_str(), static_cast<unsigned long long>(seed_),
                runs >= 0 ? (std::to_string(runs) + " inputs").c_str() : (std::to_string(std::lround(seconds)) + " s").c_str(),
                static_cast<unsigned long long>(seed_));
    const std::string keep = environmentText("CORVANE_FUZZ_KEEP_DIR");
    FuzzRandom random(seed_);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds));
    // The border in pool_: entries below it are the corpus, entries from it on were found by the
    // search.
    const std::size_t corpusSize = pool_.size();
    long long i = 0;
    // Failures of corpus entries count towards the five as well.
    for (; failures_ < 5; ++i) {
      // A run count takes precedence over the time. The clock is read between inputs only, so a
      // slow target can overrun the deadline.
      if (runs >= 0 ? i >= runs : std::chrono::steady_clock::now() >= deadline) break;
      // Kept inputs are where the search learnt something: half the bases come from them.
      const bool fromKept = pool_.size() > corpusSize && random.oneIn(2);
      // With 10 corpus entries in a pool of 14, a kept base is one of 10 to 13 and any other draw
      // one of 0 to 13. The reference is valid only until pool_ grows, so the base must not be
      // used after the push_back below.
      const std::string& base =
          fromKept ? pool_[corpusSize + random.below(pool_.size() - corpusSize)] : pool_[random.below(pool_.size())];
      std::string input = options_.structure && random.oneIn(3)
                              ? options_.structure(base, random)
                              : mutateFuzzInput(base, pool_, options_.dictionary, random, options_.maxSize);
      // The structure callback is not told the size limit, so its result is cut here.
      if (input.size() > options_.maxSize) input.resize(options_.maxSize);
      // feed stands first in the condition, so that inputs are still tried once the pool is full.
      if (feed(input, i) && pool_.size() < 20000) {
        pool_.push_back(input);
        if (!keep.empty()) writeFuzzFile(std::filesystem::path(keep) / hashName(input), input);
      }
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[fuzz] %s: %lld inputs in %.1f s, %zu kept beside %zu of the corpus, %zu marks\n",
                options_.name.c_str(), i, spent, pool_.size() - corpusSize, corpusSize, seen_.size());
  }

 private:
  const FuzzOptions& options_;
  const std::function<void(std::string_view)>& target_;
  std::vector<std::string> pool_;
  std::unordered_set<std::uint64_t> seen_;
  std::uint64_t seed_ = 0;
  int failures_ = 0;
};

#ifdef CORVANE_FUZZ_LIBFUZZER

// The child's target and options: libFuzzer's callbacks are plain functions.
const std::function<void(std::string_view)>* g_childTarget = nullptr;
// Also read by LLVMFuzzerCustomMutator, which libFuzzer calls with no more than the data and a
// seed.
const FuzzOptions* g_childOptions = nullptr;

int childFeed(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (feedTarget(*g_childTarget, input)) {
    std::fprintf(stderr, "\nfuzz: a fault on the input \"%s\"\n", escapedFuzzInput(input).c_str());
    std::fflush(stderr);
    std::abort();  // libFuzzer writes the input as the crash's artifact
  }
  return 0;
}

// Does not return: the process ends here, so the rest of the test does not run in the child.
[[noreturn]] void runChild(const FuzzOptions& options, const std::function<void(std::string_view)>& target) {
  g_childTarget = &target;
  g_childOptions = &options;
  g_inChild = true;
  const std::string work = environmentText("CORVANE_FUZZ_CHILD_WORK");
  std::vector<std::string> args{"fuzz",
                                "-seed=" + environmentText("CORVANE_FUZZ_CHILD_SEED"),
                                "-max_len=" + std::to_string(options.maxSize),
                                "-timeout=120",
                                "-rss_limit_mb=4096",
                                "-malloc_limit_mb=4096",
                                "-error_exitcode=77",
                                "-print_final_stats=1",
                                "-artifact_prefix=" + (crashFolder() / ("fuzz-crash-" + options.name + "-")).string()};
  const long long runs = exactRuns();
  if (runs >= 0) {
    args.push_back("-runs=" + std::to_string(runs));
  } else {
    // Rounded to whole seconds, but at least 1, because libFuzzer takes 0 as no limit: 2.6 gives
    // 3, and 0.2 gives 1.
    args.push_back("-max_total_time=" + std::to_string(std::max(1, static_cast<int>(searchSeconds(options) + 0.5))));
  }
  if (!options.dictionary.empty()) args.push_back("-dict=" + work + "/dictionary.txt");
  const std::string keep = environmentText("CORVANE_FUZZ_KEEP_DIR");
  // The order matters: libFuzzer writes new inputs to the first folder and only reads the others,
  // so the corpus itself is not added to.
  args.push_back(keep.empty() ? work + "/grown" : keep);
  args.push_back(options.corpus.string());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  char** pointer = argv.data();
  const int code = LLVMFuzzerRunDriver(&argc, &pointer, &childFeed);
  // _Exit runs no destructors and flushes no streams, so buffered output is written out first.
  std::fflush(nullptr);
  std::_Exit(code);
}

// Runs the current test again in a child that hands the target to libFuzzer.
void runLibFuzzer(const FuzzOptions& options) {
  // Must be called while a test is running. The filter built from its name makes the child run
  // this one test only.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  // An array and not a literal pointer, since mkdtemp writes the chosen name over the X's.
  char folder[] = "/tmp/corvane-fuzz-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::filesystem::path work(folder);
  std::filesystem::create_directories(work / "grown");
  std::filesystem::create_directories(work / "tmp");
  writeFuzzFile(work / "dictionary.txt", libFuzzerDictionary(options.dictionary));
  // libFuzzer takes an unsigned int, 0 meaning "choose one".
  const std::uint64_t seed =
      environmentText("CORVANE_FUZZ_SEED").empty() ? chooseSeed() % 4000000000ULL + 1 : chooseSeed();

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The inherited TMPDIR is left out because the child gets its own below; two entries would
    // leave it open which one counts.
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
  }
  // This variable sends runFuzz in the child down the runChild path; without it the child would
  // start a child of its own.
  env.push_back("CORVANE_FUZZ_CHILD=" + options.name);
  env.push_back("CORVANE_FUZZ_CHILD_SEED=" + std::to_string(seed));
  env.push_back("CORVANE_FUZZ_CHILD_WORK=" + work.string());
  env.push_back("CORVANE_FUZZ_CHILD_CRASH_DIR=" + crashFolder().string());
  // The child's temporary files (its HOME among them) go where the parent removes them.
  env.push_back("TMPDIR=" + (work / "tmp").string());
  std::vector<char*> envp;
  // Taken only after the last push_back, since a growing vector moves its strings and would leave
  // these pointers dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filterArg = filter;
  char* argv[] = {exe.data(), filterArg.data(), nullptr};

  const std::string log = (work / "log.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the open above: stderr becomes a copy of the stdout that already leads to the log,
  // so both share one file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = 0;
  std::printf("[fuzz] %s: libFuzzer, seed %llu (CORVANE_FUZZ_SEED=%llu searches the same inputs)\n",
              options.name.c_str(), static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << "could not start " << exe;
  int status = 0;
  // A signal to the parent can interrupt the wait, which is then simply started again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string output = readFuzzFile(log);
  const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (passed) {
    // The summary: runs, time and coverage reached.
    std::istringstream lines(output);
    std::string line;
    std::string last;
    std::string done;
    while (std::getline(lines, line)) {
      // Overwritten at each match, so the last coverage line remains, the one that shows what the
      // run reached.
      if (line.find(" cov: ") != std::string::npos) last = line;
      if (line.rfind("Done ", 0) == 0) done = line;
    }
    std::printf("[fuzz] %s: %s; %s\n", options.name.c_str(), done.c_str(), last.c_str());
  } else {
    // Every artifact of this run, also into the corpus when asked to.
    std::string artifacts;
    const std::string prefix = "fuzz-crash-" + options.name + "-";
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      const auto at = line.find("Test unit written to ");
      if (at == std::string::npos) continue;
      const std::string path = line.substr(at + std::strlen("Test unit written to "));
      artifacts += " " + path;
      // Read from the path libFuzzer printed, which begins with the crash folder's prefix given in
      // runChild.
      keepFound(options, readFuzzFile(path));
    }
    // The end of the log holds the fault's report, so the last 12000 bytes are kept.
    const std::string tail = output.size() > 12000 ? output.substr(output.size() - 12000) : output;
    // A child killed by a signal shows as a negative number: SIGKILL gives -9.
    ADD_FAILURE() << "libFuzzer found a fault (exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status))
                  << "); " << seedAdvice(options, seed, -1) << "; inputs:" << artifacts
                  << " (CORVANE_FUZZ_INPUT=<file> replays one)\n"
                  << tail;
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
}

#endif

}  // namespace

void runFuzz(const FuzzOptions& options, const std::function<void(std::string_view input)>& target) {
#ifdef CORVANE_FUZZ_LIBFUZZER
  if (const std::string child = environmentText("CORVANE_FUZZ_CHILD"); !child.empty()) {
    // A test may call runFuzz several times under different names. Only the call the parent meant
    // goes to libFuzzer; the others return at once.
    if (child == options.name) runChild(options, target);
    return;
  }
#endif
  // Installed after the child's branch, so libFuzzer's own signal handling in the child is not
  // mixed with this one.
  const CrashHandlers handlers;
  PlainSearch search(options, target);
  if (const std::string replay = environmentText("CORVANE_FUZZ_INPUT"); !replay.empty()) {
    (void)search.feed(readFuzzFile(replay), -1);
    return;
  }
  const std::vector<std::string> corpus = readFuzzCorpus(options.corpus);
  ASSERT_FALSE(corpus.empty()) << "no fuzz corpus in " << options.corpus;
#ifdef CORVANE_FUZZ_LIBFUZZER
  if (environmentText("CORVANE_FUZZ_ENGINE") != "mutation") {
    // Known inputs run in this process first, where a failure is reported directly. libFuzzer
    // starts only if the current test has no failure so far, including any from before this call.
    for (const std::string& input : corpus) (void)search.feed(input, -1);
    if (!::testing::Test::HasFailure()) runLibFuzzer(options);
    return;
  }
#endif
  search.run(corpus);
}

}  // namespace corvane_testing

#ifdef CORVANE_FUZZ_LIBFUZZER
// libFuzzer's own mutations, and a third of the time the format's, when a target gives them.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                                unsigned int seed) {
  using namespace corvane_testing;
  // Seeded by libFuzzer, so that its own -seed option repeats these mutations too.
  corvane_testing::FuzzRandom random(seed);
  if (g_childOptions != nullptr && g_childOptions->structure && random.oneIn(3)) {
    std::string out = g_childOptions->structure(std::string(reinterpret_cast<const char*>(data), size), random);
    // The buffer holds maxSize bytes, so a longer result must be cut before the copy.
    if (out.size() > maxSize) out.resize(maxSize);
    // An empty result is not used; libFuzzer's own mutation below takes its place.
    if (!out.empty()) {
      std::memcpy(data, out.data(), out.size());
      return out.size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
#endif
