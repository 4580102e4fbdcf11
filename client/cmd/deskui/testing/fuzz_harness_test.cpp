#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace {

using corvane_testing::FuzzOptions;

TEST(FuzzHarness, SameSeedSameInputsAndNoneTooLong) {
  const std::vector<std::string> corpus{"**bold** text", "| a | b |\n|---|---|\n| 1 | 2 |"};
  const std::vector<std::string> dictionary{"**", "![", "](", "\n"};
  std::uint64_t a = 7;
  std::uint64_t b = 7;
  for (int i = 0; i < 200; ++i) {
    const std::string x = corvane_testing::mutateFuzzInput(corpus[i % 2], corpus, dictionary, a, 64);
    const std::string y = corvane_testing::mutateFuzzInput(corpus[i % 2], corpus, dictionary, b, 64);
    ASSERT_EQ(x, y);
    ASSERT_LE(x.size(), 64u);
  }
}

// A crash leaves the input that caused it on disk, so that CI's failure can be replayed.
TEST(FuzzHarnessDeathTest, CrashWritesTheInputItDiedOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir crashes;
  QTemporaryDir corpus;
  ASSERT_TRUE(crashes.isValid() && corpus.isValid());
  std::ofstream(corpus.filePath("seed.txt").toStdString()) << "harmless";
  std::ofstream(corpus.filePath("zz.txt").toStdString()) << "boom here";
  // The threadsafe style runs this test again in the dying child: it must write where the parent looks.
  const QByteArray inherited = qgetenv("CORVANE_FUZZ_CRASH_DIR");
  const QString crashFolder = inherited.isEmpty() ? crashes.path() : QString::fromUtf8(inherited);
  qputenv("CORVANE_FUZZ_CRASH_DIR", crashFolder.toUtf8());
  FuzzOptions options{.name = "probe", .corpus = corpus.path().toStdString(), .mutations = 0};
  EXPECT_DEATH(corvane_testing::runFuzz(options,
                                        [](std::string_view input) {
                                          if (input.find("boom") != std::string_view::npos) std::abort();
                                        }),
               "the input of this crash is in .*fuzz-crash-probe-");
  qunsetenv("CORVANE_FUZZ_CRASH_DIR");
  const QStringList written = QDir(crashFolder).entryList(QDir::Files);
  ASSERT_EQ(written.size(), 1);
  std::ifstream in(QDir(crashFolder).filePath(written.first()).toStdString(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "boom here");
}

}  // namespace
