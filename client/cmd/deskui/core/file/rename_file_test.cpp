/*
 * Runs one scenario against both routes, the public function and the hard-link fallback, each in a
 * fresh temporary folder. The steps build on one another: the occupied target is tried first, then
 * freed, and the successful move leaves the source missing for the last step.
 */
#include "core/file/rename_file.h"

#include "core/file/local_failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace core::file {
namespace {

// The marker keeps a file that cannot be opened distinct from an empty one.
QByteArray bytesAt(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAt(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Both ways: a file standing at the new name first is never replaced, and nothing moves.
TEST(RenameWithoutReplacing, MovesOnlyToAFreeName) {
  const struct {
    const char* way;
    std::function<RenameOutcome(const QString&, const QString&)> rename;
  } ways[] = {{"renameat2", renameWithoutReplacing}, {"link", detail::renameByLinking}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    QTemporaryDir dir;
    const QString from = dir.filePath("photo.png");
    const QString to = dir.filePath("photo.jpg");
    writeAt(from, "jpeg bytes");
    writeAt(to, "someone else's");
    EXPECT_EQ(way.rename(from, to), RenameOutcome::targetExists);
    EXPECT_EQ(bytesAt(from), "jpeg bytes");
    EXPECT_EQ(bytesAt(to), "someone else's");

    ASSERT_TRUE(QFile::remove(to));
    EXPECT_EQ(way.rename(from, to), RenameOutcome::renamed);
    EXPECT_EQ(bytesAt(to), "jpeg bytes");
    EXPECT_FALSE(QFile::exists(from));

    try {
      (void)way.rename(from, dir.filePath("again.jpg"));
      ADD_FAILURE() << "a missing source was renamed";
    } catch (const LocalFileError& e) {
      EXPECT_EQ(e.cause(), LocalFailureCause::fileNotFound);
      EXPECT_EQ(e.path(), from);
    }
    // The full listing shows that linking left no second name for the file and that the failed
    // rename made no again.jpg.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"photo.jpg"});
  }
}

}  // namespace
}  // namespace core::file
