#include "core/persistence/save_file.h"

#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <sys/resource.h>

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

// The kernel refuses writes past a small file size, as a full disk refuses them: the write that
// fails is the one a buffered save would only make inside its commit.
class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(SaveFileTest, AWriteRefusedByTheFileSystemKeepsTheOldFileAndIsReported) {
  const QString existing = dir.filePath("theme_prefs.json");
  const QString fresh = dir.filePath("theme_family_prefs.json");
  ASSERT_TRUE(saveFileAtomically(existing, "{\"mode\":\"dark\"}"));
  std::vector<SaveFailure> seen;
  setSaveFailureReporter([&seen](const SaveFailure& failure) { seen.push_back(failure); });
  const QByteArray larger(4096, 'x');
  {
    const FileSizeLimit limit(16);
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

}  // namespace
}  // namespace core::persistence
