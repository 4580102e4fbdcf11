/*
 * Drives whole and streamed replacement into failures that differ in cause, using one table of
 * cases over a shared folder. The note written at the start is the old file each case must leave
 * intact, so every pass through the loop also checks that the earlier cases did no damage.
 */
#include "core/file/replace_file.h"

#include "core/file/local_failure.h"
#include "testing/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace core::file {
namespace {

QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each failure keeps the old file whole, leaves no temporary file and names its plain cause.
TEST(ReplaceUserFile, AFailedReplacementKeepsTheOldFileAndNamesItsCause) {
  QTemporaryDir dir;
  const QString note = dir.filePath("note.md");
  replaceUserFile(note, "# note\nline\n");
  ASSERT_EQ(contentOf(note), "# note\nline\n");
  QFile blocker(dir.filePath("plain"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  struct Case {
    const char* name;
    QString path;
    LocalFailureCause cause;
    QString named;
    std::function<void()> write;
  };
  // With its extension the name is 303 characters, past the 255 bytes that common Linux file
  // systems allow.
  const QString longName = dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".md"));
  // A plain file stands where a folder is needed, so plain/sub cannot be made; the error is
  // expected to name that folder, not x.md.
  const QString underBlocker = dir.filePath("plain/sub/x.md");
  const Case cases[] = {
      {"file size limit", note, LocalFailureCause::tooLarge, note,
       [&] {
         const deskui_testing::FileSizeLimit limit(8);
         replaceUserFile(note, "# note\nline\nmore\n");
       }},
      {"streamed past the limit", note, LocalFailureCause::tooLarge, note,
       [&] {
         // Opened before the limit applies. The first block is 7 bytes and fits within 8; the
         // second brings the total to 17.
         UserFileReplacement streamed(note);
         const deskui_testing::FileSizeLimit limit(8);
         streamed.append("# note\n");
         streamed.append("line\nmore\n");
         streamed.commit();
       }},
      {"name too long", longName, LocalFailureCause::nameTooLong, longName, [&] { replaceUserFile(longName, "x"); }},
      {"folder blocked by a file", underBlocker, LocalFailureCause::folderNotWritable, dir.filePath("plain/sub"),
       [&] { replaceUserFile(underBlocker, "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.write();
      ADD_FAILURE() << "no failure";
    } catch (const LocalFileError& e) {
      EXPECT_EQ(e.cause(), c.cause);
      EXPECT_EQ(e.path(), c.named);
    }
    EXPECT_EQ(contentOf(note), "# note\nline\n");
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"note.md", "plain"}));
  }
}

}  // namespace
}  // namespace core::file
