#include "core/log/rotating_file_log_output.h"

#include "core/async/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::log {
namespace {

class RotatingFileLogOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    output_.setConsoleSink([this](const QString& line) { console_.append(line); });
  }
  void configure(AppLogConfig config) { async::blockingWait(output_.configure(config, folder())); }
  void write(const QString& line) {
    output_.output({line});
    async::blockingWait(output_.idle());
  }
  QString folder() const { return dir_.filePath("logs"); }
  QString path(const QString& name) const { return QDir(folder()).filePath(name); }
  QString read(const QString& name) const {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
  }
  QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
  void put(const QString& name, const QByteArray& bytes) const {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir dir_;
  RotatingFileLogOutput output_;
  QStringList console_;
};

TEST_F(RotatingFileLogOutputTest, ConsoleKeepsColoursFileDropsThem) {
  configure({});
  output_.output({"\x1B[38;5;246mred\x1B[0m", "plain"});
  EXPECT_EQ(console_, QStringList({"\x1B[38;5;246mred\x1B[0m", "plain"}));
  async::blockingWait(output_.idle());
  EXPECT_EQ(read("deskui.log"), "red\nplain\n");
}

TEST_F(RotatingFileLogOutputTest, RotationKeepsRetainedFilesInOrder) {
  struct Case {
    int retained;
    QStringList expected;
  };
  for (const Case& c : {Case{1, {"deskui.log"}}, Case{2, {"deskui.1.log", "deskui.log"}},
                        Case{5, {"deskui.1.log", "deskui.2.log", "deskui.3.log", "deskui.4.log", "deskui.log"}}}) {
    // Each line on its own, or all six queued at once and written as one batch.
    for (const bool burst : {false, true}) {
      QDir(folder()).removeRecursively();
      // A limit of 0 rotates before every append to a non-empty live file.
      configure({.maxFileSizeMb = 0, .retainedFiles = c.retained});
      for (int i = 1; i <= 6; ++i) {
        if (burst) {
          output_.output({QString::number(i)});
        } else {
          write(QString::number(i));
        }
      }
      async::blockingWait(output_.idle());
      EXPECT_EQ(files(), c.expected) << c.retained << burst;
      EXPECT_EQ(read("deskui.log"), "6\n");
      if (c.retained == 5) {
        EXPECT_EQ(read("deskui.1.log"), "5\n");
        EXPECT_EQ(read("deskui.4.log"), "2\n");
      }
    }
  }
}

TEST_F(RotatingFileLogOutputTest, OversizedTextGoesWholeIntoEmptyFileThenRotates) {
  configure({.maxFileSizeMb = 1});
  const QString big(1'200'000, 'x');
  write(big);
  EXPECT_EQ(QFileInfo(path("deskui.log")).size(), 1'200'001);
  EXPECT_FALSE(QFile::exists(path("deskui.1.log")));
  write("next");
  EXPECT_EQ(QFileInfo(path("deskui.1.log")).size(), 1'200'001);
  EXPECT_EQ(read("deskui.log"), "next\n");
}

TEST_F(RotatingFileLogOutputTest, ReconfigureAppliesLowerRetentionAtOnce) {
  QDir().mkpath(folder());
  for (const char* name : {"deskui.log", "deskui.1.log", "deskui.2.log", "deskui.3.log", "deskui.4.log",
                           "deskui.10.log", "other.log"}) {
    put(name, "x\n");
  }
  configure({});
  EXPECT_EQ(files().size(), 6);
  configure({.retainedFiles = 3});
  EXPECT_EQ(files(), QStringList({"deskui.1.log", "deskui.2.log", "deskui.log", "other.log"}));
}

TEST_F(RotatingFileLogOutputTest, StaleLiveFileIsDeletedAndRecreated) {
  QDir().mkpath(folder());
  put("deskui.log", "old\n");
  put("deskui.1.log", "recent\n");
  {
    QFile file(path("deskui.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-15), QFileDevice::FileModificationTime));
  }
  configure({});
  EXPECT_EQ(files(), QStringList({"deskui.1.log"}));
  write("fresh");
  EXPECT_EQ(read("deskui.log"), "fresh\n");
}

// Lines still queued when the output goes (at the end of the program) reach the file, in order
// and rotated by the rules, without the event loop running again.
TEST_F(RotatingFileLogOutputTest, QueuedLinesAreWrittenWhenTheOutputGoes) {
  QString expectedLive;
  {
    RotatingFileLogOutput output;
    output.setConsoleSink(nullptr);
    async::blockingWait(output.configure({.maxFileSizeMb = 1, .retainedFiles = 3}, folder()));
    const QString line(1000, 'x');
    for (int i = 0; i < 1500; ++i) {
      output.output({QString::number(i) + line});
    }
  }
  const QStringList live = read("deskui.log").split('\n', Qt::SkipEmptyParts);
  const QStringList older = read("deskui.1.log").split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(older.size() + live.size(), 1500);
  qint64 firstFile = 0;
  int linesInFirst = 0;
  while (firstFile + QString::number(linesInFirst).size() + 1001 <= 1048576) {
    firstFile += QString::number(linesInFirst++).size() + 1001;
  }
  EXPECT_EQ(older.size(), linesInFirst);
  EXPECT_TRUE(older.first().startsWith("0x"));
  EXPECT_TRUE(live.last().startsWith("1499x"));
  EXPECT_EQ(files(), QStringList({"deskui.1.log", "deskui.log"}));
}

TEST_F(RotatingFileLogOutputTest, FileLoggingOffStopsAppends) {
  configure({.fileLoggingEnabled = false});
  write("nothing");
  EXPECT_FALSE(QFile::exists(path("deskui.log")));
  EXPECT_EQ(console_, QStringList({"nothing"}));
}

TEST_F(RotatingFileLogOutputTest, FailedTaskIsReportedAndQueueGoesOn) {
  configure({});
  QDir().mkpath(path("deskui.log"));  // a folder where the live file should be
  write("lost");
  EXPECT_EQ(console_.last(), "file_log_error=core.log.LogFileError");
  QDir(path("deskui.log")).removeRecursively();
  write("kept");
  EXPECT_EQ(read("deskui.log"), "kept\n");
}

TEST_F(RotatingFileLogOutputTest, SnapshotShowsTailsFromFirstWholeLineAndRedactsAgentLog) {
  configure({});
  QByteArray live;
  int line = 0;
  while (live.size() < 300 * 1024) {
    live += "line " + QByteArray::number(line++) + " " + QByteArray(40, 'a') + "\n";
  }
  put("deskui.log", live);
  put("node_agent.log", "agent start token=abc\nusing /Users/me/secret.txt\n\n");
  put("logging.json", "{}");

  const AppLogSnapshot snap = async::blockingWait(output_.snapshot());
  EXPECT_EQ(snap.folderPath, folder());
  EXPECT_EQ(snap.fileCount, 2);
  const qint64 agentSize = QFileInfo(path("node_agent.log")).size();
  EXPECT_EQ(snap.totalBytes, live.size() + agentSize);

  const QByteArray window = live.right(262144);
  const QByteArray firstWhole = window.mid(window.indexOf('\n') + 1).trimmed();
  const QString expected = "=== deskui.log ===\n" + QString::fromUtf8(firstWhole) +
                           "\n\n=== node_agent.log ===\nagent start token=abc\nusing <path-redacted>";
  EXPECT_EQ(snap.preview, expected);
}

TEST_F(RotatingFileLogOutputTest, ClearRemovesEveryLogFileButKeepsSettingsCopy) {
  configure({});
  write("a");
  put("node_agent.log", "x");
  put("logging.json", "{}");
  async::blockingWait(output_.clear());
  EXPECT_EQ(files(), QStringList({"logging.json"}));
  const AppLogSnapshot snap = async::blockingWait(output_.snapshot());
  EXPECT_EQ(snap.fileCount, 0);
  EXPECT_EQ(snap.preview, "");
}

}  // namespace
}  // namespace core::log
