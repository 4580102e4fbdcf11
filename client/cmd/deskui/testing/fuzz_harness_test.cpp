#include "testing/fuzz_harness.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace {

using corvane_testing::FuzzOptions;

// Sets environment variables for one scope and restores them after.
class ScopedEnvironment final {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
    for (const auto& [name, value] : values) {
      saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value, wasSet] : saved_) {
      if (wasSet) {
        qputenv(name, value);
      } else {
        qunsetenv(name);
      }
    }
  }

 private:
  std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

QString corpusWith(QTemporaryDir& dir, const std::vector<std::pair<const char*, std::string>>& files) {
  for (const auto& [name, bytes] : files) std::ofstream(dir.filePath(QString::fromLatin1(name)).toStdString()) << bytes;
  return dir.path();
}

// Everything the plain search fed, for a seed and a number of inputs.
std::vector<std::string> searchedInputs(const QString& corpus, const QByteArray& seed) {
  const ScopedEnvironment env{{"CORVANE_FUZZ_ENGINE", "mutation"},
                              {"CORVANE_FUZZ_SEED", seed},
                              {"CORVANE_FUZZ_RUNS", "300"},
                              {"CORVANE_FUZZ_SECONDS", QByteArray()}};
  std::vector<std::string> fed;
  corvane_testing::runFuzz(FuzzOptions{.name = "probe", .corpus = corpus.toStdString(), .dictionary = {"**", "\n"}},
                           [&](std::string_view input) {
                             fed.emplace_back(input);
                             corvane_testing::fuzzFeature("size", input.size());
                           });
  return fed;
}

TEST(FuzzHarness, ASeedRepeatsItsInputsAndEveryRunWithoutOneSearchesElsewhere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString corpus = corpusWith(dir, {{"a.md", "**bold** text"}, {"b.md", "| a | b |\n|---|---|\n| 1 | 2 |"}});
  const auto first = searchedInputs(corpus, "7");
  ASSERT_EQ(first.size(), 302u);  // the corpus, then exactly the runs asked for
  EXPECT_EQ(searchedInputs(corpus, "7"), first);
  EXPECT_NE(searchedInputs(corpus, QByteArray()), searchedInputs(corpus, QByteArray()));
}

TEST(FuzzHarness, MutationsStayWithinTheirSize) {
  const std::vector<std::string> corpus{"**bold** text", "| a | b |\n|---|---|\n| 1 | 2 |"};
  corvane_testing::FuzzRandom random(7);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_LE(corvane_testing::mutateFuzzInput(corpus[i % 2], corpus, {"**", "![", "](", "\n"}, random, 64).size(), 64u);
  }
}

// A reader that takes a magic word one byte at a time: blind mutations of a corpus without it do not
// reach the inside in this many inputs; a search that keeps what showed a new mark does.
TEST(FuzzHarness, TheSearchKeepsWhatShowedSomethingNew) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString corpus = corpusWith(dir, {{"seed.bin", "........"}});
  const ScopedEnvironment env{{"CORVANE_FUZZ_ENGINE", "mutation"}, {"CORVANE_FUZZ_SEED", "11"}, {"CORVANE_FUZZ_RUNS", "60000"}};
  bool reached = false;
  corvane_testing::runFuzz(FuzzOptions{.name = "magic", .corpus = corpus.toStdString(), .maxSize = 16},
                           [&](std::string_view input) {
                             static constexpr std::string_view kMagic = "CORV";
                             std::size_t matched = 0;
                             while (matched < kMagic.size() && matched < input.size() && input[matched] == kMagic[matched]) {
                               ++matched;
                             }
                             corvane_testing::fuzzFeature("matched", matched);
                             reached = reached || matched == kMagic.size();
                           });
  EXPECT_TRUE(reached);
}

// An input that made the target fail is kept as a reproducer and, when asked, grows the corpus;
// the failure names the seed. Whichever engine this build has.
TEST(FuzzHarness, AFaultNamesItsSeedAndGrowsTheCorpus) {
  QTemporaryDir crashes;
  QTemporaryDir dir;
  ASSERT_TRUE(crashes.isValid() && dir.isValid());
  const QString corpus = corpusWith(dir, {{"seed.txt", "harmless"}});
  const ScopedEnvironment env{{"CORVANE_FUZZ_SEED", "3"},
                              {"CORVANE_FUZZ_RUNS", "200000"},
                              {"CORVANE_FUZZ_GROW_CORPUS", "1"},
                              {"CORVANE_FUZZ_CRASH_DIR", crashes.path().toUtf8()}};
  ::testing::TestPartResultArray results;
  {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    corvane_testing::runFuzz(FuzzOptions{.name = "probe", .corpus = corpus.toStdString(), .dictionary = {"boom"}},
                             [](std::string_view input) {
                               EXPECT_EQ(input.find("boom"), std::string_view::npos) << "went off";
                             });
  }
  ASSERT_GT(results.size(), 0);
  std::string messages;
  for (int i = 0; i < results.size(); ++i) messages += results.GetTestPartResult(i).message();
  EXPECT_NE(messages.find("seed 3"), std::string::npos) << messages;
  const QStringList found = QDir(dir.path()).entryList({QStringLiteral("found-*")}, QDir::Files);
  ASSERT_FALSE(found.isEmpty()) << messages;
  EXPECT_FALSE(QDir(crashes.path()).entryList({QStringLiteral("fuzz-crash-probe-*")}, QDir::Files).isEmpty());
  std::ifstream in(QDir(dir.path()).filePath(found.first()).toStdString(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_NE(bytes.str().find("boom"), std::string::npos);
}

// A crash leaves the input that caused it on disk, so that CI's failure can be replayed.
TEST(FuzzHarnessDeathTest, CrashWritesTheInputItDiedOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir crashes;
  QTemporaryDir corpus;
  ASSERT_TRUE(crashes.isValid() && corpus.isValid());
  std::ofstream(corpus.filePath("seed.txt").toStdString()) << "harmless";
  std::ofstream(corpus.filePath("zz.txt").toStdString()) << "boom here";
  // The threadsafe style runs this test again in the dying child: it must write where the parent
  // looks, a folder of the parent's own (the one a run names may already hold reproducers).
  const QByteArray parents = qgetenv("CORVANE_FUZZ_DEATH_TEST_CRASH_DIR");
  const QString crashFolder = parents.isEmpty() ? crashes.path() : QString::fromUtf8(parents);
  const ScopedEnvironment env{{"CORVANE_FUZZ_DEATH_TEST_CRASH_DIR", crashFolder.toUtf8()},
                              {"CORVANE_FUZZ_CRASH_DIR", crashFolder.toUtf8()},
                              {"CORVANE_FUZZ_CHILD_CRASH_DIR", crashFolder.toUtf8()},
                              {"CORVANE_FUZZ_RUNS", "0"}};
  FuzzOptions options{.name = "probe", .corpus = corpus.path().toStdString()};
  EXPECT_DEATH(corvane_testing::runFuzz(options,
                                        [](std::string_view input) {
                                          if (input.find("boom") != std::string_view::npos) std::abort();
                                        }),
               "the input of this crash is in .*fuzz-crash-probe-");
  const QStringList written = QDir(crashFolder).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  std::ifstream in(QDir(crashFolder).filePath(written.first()).toStdString(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "boom here");
}

}  // namespace
