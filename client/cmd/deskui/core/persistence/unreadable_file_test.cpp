/*
 * Damages files in a temporary directory, sets them aside and checks the new names, the kept bytes
 * and what the reporter receives. The reporter and its waiting reports outlive a single call, so
 * the fixture resets that state on both sides of each test. A fake clock fixes the stamp that goes
 * into the names.
 */
#include "core/persistence/unreadable_file.h"

#include "core/async/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace core::persistence {
namespace {

class UnreadableFileTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSetAsideState(); }
  void TearDown() override { resetSetAsideState(); }

  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }

  // Declared before the override that refers to it: members are built in this order and destroyed
  // in reverse, so the clock outlives its use. The expected names carry the same 07:08:09.
  core::async::FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)).toUTC()};
  core::async::ScopedClockOverride use{clock};
  QTemporaryDir dir;
};

TEST_F(UnreadableFileTest, KeepsTheFileBesideItselfUnderANameThatSaysSo) {
  std::vector<SetAsideFile> reports;
  setSetAsideReporter([&reports](const SetAsideFile& f) { reports.push_back(f); });
  const QString first = write("theme_prefs.json", "{broken");
  EXPECT_EQ(setAsideUnreadableFile(first, "not valid JSON"), dir.filePath("theme_prefs.corrupt-20240305-070809.json"));
  // A second damaged file in the same second does not take the first one's place.
  write("theme_prefs.json", "also broken");
  EXPECT_EQ(setAsideUnreadableFile(first, "not valid JSON"),
            dir.filePath("theme_prefs.corrupt-20240305-070809-2.json"));
  // A name without an extension gets the stamp at its very end.
  const QString plain = write("bookmarks", "x");
  EXPECT_EQ(setAsideUnreadableFile(plain, "r"), dir.filePath("bookmarks.corrupt-20240305-070809"));

  EXPECT_FALSE(QFileInfo::exists(first));
  QFile kept(dir.filePath("theme_prefs.corrupt-20240305-070809.json"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "{broken");
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].path, first);
  EXPECT_EQ(reports[0].reason, "not valid JSON");
  // With the damaged bytes moved away, the path is free to be written again.
  EXPECT_TRUE(mayReplaceFile(first));
}

// Files are read before the log is open; their reports wait for the reporter, then come once.
TEST_F(UnreadableFileTest, ReportsMadeBeforeTheReporterWaitForItAndComeOnce) {
  setAsideUnreadableFile(write("a.json", "["), "not valid JSON");
  setAsideUnreadableFile(write("b.json", "["), "not valid JSON");
  std::vector<QString> seen;
  setSetAsideReporter([&seen](const SetAsideFile& f) { seen.push_back(QFileInfo(f.path).fileName()); });
  EXPECT_EQ(seen, (std::vector<QString>{"a.json", "b.json"}));
  // The first reporter drained what was waiting, so a second one is handed nothing and the count
  // stays at two.
  setSetAsideReporter([&seen](const SetAsideFile& f) { seen.push_back(f.path); });
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace core::persistence
