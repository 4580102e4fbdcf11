#include "core/persistence/save_file.h"

#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace core::persistence {
namespace {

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

  EXPECT_FALSE(saveFileAtomically(dir.filePath("taken.json"), "{}"));
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_FALSE(seen[1].firstOfRun);
  EXPECT_FALSE(seen[1].reason.isEmpty());
  EXPECT_TRUE(QFileInfo(dir.filePath("taken.json")).isDir());
}

}  // namespace
}  // namespace core::persistence
