/*
 * Runs the directory code against a temporary home folder, with real files and real environment
 * variables. The fixture clears the home variables before each test and puts them back afterwards.
 * The tests then change HOME or place files and folders in the way, and wait for the coroutines to
 * finish before comparing.
 */
#include "core/file/app_dir.h"
#include "core/file/data_folder.h"

#include "core/async/wait.h"
#include "core/file/file_error.h"
#include "core/log/app_log_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::file {
namespace {

// Points the home variables at a folder of the test's own and restores them afterwards.
class AppDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      saved_.append(qgetenv(name));
      // All three are removed, so a value from the developer's machine cannot step in when a test
      // unsets HOME.
      qunsetenv(name);
    }
    qputenv("HOME", home_.path().toUtf8());
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      // qgetenv returns a null array for an unset variable and an empty one for a variable set to
      // nothing, so each is restored to the state it had.
      if (saved_[i].isNull()) {
        qunsetenv(kNames[i]);
      } else {
        qputenv(kNames[i], saved_[i]);
      }
    }
  }
  // Creates the parent folders too. A failed ASSERT leaves just this helper, and the calling test
  // goes on.
  void put(const QString& path, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QString data() const { return home_.path() + "/Library/Containers/com.vantrel.corvane/Data"; }

  // saved_ is filled in this order and read back by the same index, so the count in TearDown has
  // to match.
  static constexpr const char* kNames[3] = {"HOME", "USERPROFILE", "UserProfile"};
  QList<QByteArray> saved_;
  QTemporaryDir home_;
};

TEST_F(AppDirTest, DataDirectoryUnderHomeOrHomeItselfInsideContainer) {
  EXPECT_EQ(AppDir::basePath(), data());
  EXPECT_EQ(AppDir::nodeAgentPortFilePath(), data() + "/node_agent/port");
  EXPECT_EQ(AppDir::machineIdFilePath(), data() + "/machine_id");
  EXPECT_EQ(AppDir::legacyMachineIdFilePath(), home_.path() + "/machine_id");

  // HOME is now the data folder itself, with a trailing slash. The result must be the same folder,
  // cleaned, with no second container path nested inside it.
  qputenv("HOME", (data() + "/").toUtf8());
  EXPECT_EQ(AppDir::basePath(), data());

  qunsetenv("HOME");
  qputenv("USERPROFILE", home_.path().toUtf8());
  EXPECT_EQ(AppDir::basePath(), data());
}

TEST_F(AppDirTest, WithoutHomeEverythingIsNone) {
  qunsetenv("HOME");
  EXPECT_FALSE(AppDir::homeDir());
  EXPECT_FALSE(AppDir::basePath());
  EXPECT_FALSE(AppDir::nodeAgentDir());
  EXPECT_FALSE(AppDir::legacyMachineIdFilePath());
  EXPECT_FALSE(async::blockingWait(AppDir::ensureBasePath()));
  EXPECT_FALSE(async::blockingWait(AppDir::readNodeAgentPort()));
  EXPECT_FALSE(async::blockingWait(AppDir::readMachineId()));
}

TEST_F(AppDirTest, UserFilesAreInTheDocumentsFolderElseTheHomeFolder) {
  EXPECT_EQ(userFilesFolder(), QDir::cleanPath(home_.path()));
  // The folder is created between the two checks, so the same call must first give the home folder
  // and then Documents.
  ASSERT_TRUE(QDir(home_.path()).mkpath("Documents"));
  EXPECT_EQ(userFilesFolder(), home_.path() + "/Documents");
}

TEST_F(AppDirTest, EnsureBasePathCreatesDataAndTmp) {
  EXPECT_EQ(async::blockingWait(AppDir::ensureBasePath()), data());
  EXPECT_TRUE(QFileInfo(data() + "/tmp").isDir());
}

// The failure names the folder that is in the way and why, so the start-up page can say so.
TEST_F(AppDirTest, EnsureBasePathNamesTheFolderThatCannotBeMade) {
  // The first blocker stops creation at a parent of the data folder. The second lets the data
  // folder exist and stops at "tmp", so both folders of ensureBasePath are covered.
  const struct {
    QString blocker;  // a file where a folder should be
    QString failed;
  } cases[] = {{home_.path() + "/Library", home_.path() + "/Library"},
               {data() + "/tmp", data() + "/tmp"}};
  // Library is a file after the first case and a folder after the second. The first call removes
  // the file, the second the folder tree.
  const auto clear = [this] {
    QFile::remove(home_.path() + "/Library");
    QDir(home_.path() + "/Library").removeRecursively();
  };
  for (const auto& c : cases) {
    clear();
    put(c.blocker, "x");
    try {
      (void)async::blockingWait(AppDir::ensureBasePath());
      // Without this, a case that raises nothing would pass unnoticed.
      ADD_FAILURE() << "no failure for " << c.blocker.toStdString();
    } catch (const DataDirectoryError& e) {
      EXPECT_EQ(e.folder().toStdString(), c.failed.toStdString());
      EXPECT_EQ(e.problem(), DataDirectoryProblem::notAFolder);
      EXPECT_EQ(dataDirectoryProblemText(e.problem()), "a file stands where a folder should be");
    }
  }
  // No probe file is left behind in a folder that works.
  clear();
  ASSERT_EQ(async::blockingWait(AppDir::ensureBasePath()), data());
  // Hidden entries are listed because the probe's name starts with a dot and would be missed
  // otherwise.
  EXPECT_EQ(QDir(data()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"tmp"}));
}

TEST_F(AppDirTest, ReadsPortByTheRule) {
  const struct {
    QByteArray text;
    // Both ends of the range are tried with their neighbours: 1 and 65535 are accepted, 0 and
    // 65536 are not.
    std::optional<int> port;
  } cases[] = {{" \n50051\n", 50051}, {"1", 1},        {"65535", 65535}, {"0", std::nullopt},
               {"65536", std::nullopt}, {"50051x", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt}};
  for (const auto& c : cases) {
    put(*AppDir::nodeAgentPortFilePath(), c.text);
    EXPECT_EQ(async::blockingWait(AppDir::readNodeAgentPort()), c.port) << c.text.toStdString();
  }
  // After the bad contents, the file itself is removed: a missing file must give none as well.
  QFile::remove(*AppDir::nodeAgentPortFilePath());
  EXPECT_EQ(async::blockingWait(AppDir::readNodeAgentPort()), std::nullopt);
}

TEST_F(AppDirTest, PortReadFailureIsLoggedWhenAsked) {
  // The path exists but cannot be opened as a file, so this takes the failure branch and not the
  // one for a missing file.
  QDir().mkpath(*AppDir::nodeAgentPortFilePath());  // a folder cannot be read as the file
  QStringList console;
  auto& output = log::AppLogService::instance().output();
  output.setConsoleSink([&console](const QString& line) { console.append(line); });
  EXPECT_EQ(async::blockingWait(AppDir::readNodeAgentPort(false)), std::nullopt);
  EXPECT_TRUE(console.isEmpty());
  EXPECT_EQ(async::blockingWait(AppDir::readNodeAgentPort(true)), std::nullopt);
  // The sink refers to the local list and the log service outlives this test, so it is detached
  // before an ASSERT can return early.
  output.setConsoleSink(nullptr);
  // One failure gives two console lines: the message, then the details with the error type.
  ASSERT_EQ(console.size(), 2);
  EXPECT_TRUE(console[0].endsWith("[AppDir] readNodeAgentPort failed")) << console[0].toStdString();
  EXPECT_TRUE(console[1].contains("error_type=core.file.FileError"));
}

TEST_F(AppDirTest, MachineIdFallsBackToLegacyFile) {
  // The main file exists but holds only white space, which must count as no id. Once it holds
  // "m-1", it wins although the legacy file is still there.
  put(*AppDir::machineIdFilePath(), "  \n");
  put(*AppDir::legacyMachineIdFilePath(), " legacy-id \n");
  EXPECT_EQ(async::blockingWait(AppDir::readMachineId()), QString("legacy-id"));
  put(*AppDir::machineIdFilePath(), "m-1\n");
  EXPECT_EQ(async::blockingWait(AppDir::readMachineId()), QString("m-1"));
}

}  // namespace
}  // namespace core::file
