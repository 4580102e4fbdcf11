/*
 * Checks saves and streamed replacements in a real temporary directory, looking at the target's
 * content, at what else lies in the folder and at the reports made. Failures are provoked by a
 * file where a folder is needed, a folder where the file should go, or a size limit held for a
 * scope. An empty optional means success for the replacement steps, so ASSERT_FALSE around open(),
 * append() or commit() expects them to work.
 */
#include "core/persistence/save_file.h"

#include "core/persistence/unreadable_file.h"
#include "testing/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace core::persistence {
namespace {

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSaveFailureState();
    resetSetAsideState();
  }
  void TearDown() override {
    // Reporters set in the tests refer to local vectors, so they are removed before a later test
    // can make a save fail.
    resetSaveFailureState();
    resetSetAsideState();
  }
  QTemporaryDir dir;
};

TEST_F(SaveFileTest, ReplacesTheFileWholeAndMakesItsFolder) {
  const QString path = dir.filePath("state/nested/prefs.json");
  ASSERT_TRUE(saveFileAtomically(path, "{\"a\":1}"));
  ASSERT_TRUE(saveFileAtomically(path, "{\"a\":2}"));
  EXPECT_EQ(contentOf(path), "{\"a\":2}");
  // Hidden files are listed too, so a temporary file left behind would show up here.
  EXPECT_EQ(QDir(dir.filePath("state/nested")).entryList(QDir::Files | QDir::Hidden), QStringList{"prefs.json"});
}

TEST_F(SaveFileTest, FailuresAreReportedAndOnlyTheFirstIsForTheUser) {
  QFile blocker(dir.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  ASSERT_TRUE(QDir().mkpath(dir.filePath("taken.json")));  // a folder where the file should go

  // Reports made before App sets its reporter wait for it.
  EXPECT_FALSE(saveFileAtomically(dir.filePath("blocker/prefs.json"), "{}"));
  std::vector<SaveFailure> seen;
  setSaveFailureReporter([&seen](const SaveFailure& failure) { seen.push_back(failure); });
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].path, dir.filePath("blocker/prefs.json"));
  EXPECT_TRUE(seen[0].firstOfRun);

  // The parent folder exists here, so this save gets past mkpath and fails later, on the target
  // itself.
  EXPECT_FALSE(saveFileAtomically(dir.filePath("taken.json"), "{}"));
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_FALSE(seen[1].firstOfRun);
  EXPECT_FALSE(seen[1].reason.isEmpty());
  EXPECT_TRUE(QFileInfo(dir.filePath("taken.json")).isDir());
}

TEST_F(SaveFileTest, AWriteRefusedByTheFileSystemKeepsTheOldFileAndIsReported) {
  const QString existing = dir.filePath("theme_prefs.json");
  const QString fresh = dir.filePath("theme_family_prefs.json");
  ASSERT_TRUE(saveFileAtomically(existing, "{\"mode\":\"dark\"}"));
  std::vector<SaveFailure> seen;
  setSaveFailureReporter([&seen](const SaveFailure& failure) { seen.push_back(failure); });
  const QByteArray larger(4096, 'x');
  {
    // 4096 bytes cannot fit under 16, so both saves fail; the limit ends with this block, before
    // the contents are checked.
    const deskui_testing::FileSizeLimit limit(16);
    EXPECT_FALSE(saveFileAtomically(existing, larger));
    EXPECT_FALSE(saveFileAtomically(fresh, larger));
  }
  EXPECT_EQ(contentOf(existing), "{\"mode\":\"dark\"}");
  EXPECT_FALSE(QFileInfo::exists(fresh));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"theme_prefs.json"});
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_TRUE(seen[0].firstOfRun);
  EXPECT_EQ(seen[0].path, existing);
  EXPECT_FALSE(seen[1].firstOfRun);
}

TEST_F(SaveFileTest, AStreamedReplacementReplacesOnlyOnCommitAndOnlyWhenEveryBlockLanded) {
  const QString target = dir.filePath("out/terms.txt");
  ASSERT_FALSE(replaceFileWhole(target, "old\n"));
  {
    WholeFileReplacement abandoned(target);
    ASSERT_FALSE(abandoned.open());
    ASSERT_FALSE(abandoned.append("half"));
  }
  EXPECT_EQ(contentOf(target), "old\n");

  WholeFileReplacement whole(target);
  ASSERT_FALSE(whole.open());
  // The empty block must pass as well: write() returns 0, which equals its size.
  for (const char* block : {"alpha\n", "", "beta\n"}) {
    ASSERT_FALSE(whole.append(block));
  }
  EXPECT_EQ(contentOf(target), "old\n") << "nothing replaced before the commit";
  ASSERT_FALSE(whole.commit());
  EXPECT_EQ(contentOf(target), "alpha\nbeta\n");

  WholeFileReplacement refused(target);
  ASSERT_FALSE(refused.open());
  {
    const deskui_testing::FileSizeLimit limit(8);
    ASSERT_FALSE(refused.append("123"));
    // 3 bytes are already in, and 3 + 6 = 9 exceeds the limit of 8, so this block is refused.
    const auto failure = refused.append("456789");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->systemError, EFBIG);
  }
  // The failed append() dropped the temporary file, so commit() has nothing to rename and answers
  // a failure.
  EXPECT_TRUE(refused.commit()) << "a failed replacement stays failed";
  EXPECT_EQ(contentOf(target), "alpha\nbeta\n");
  EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"terms.txt"});
}

}  // namespace
}  // namespace core::persistence
