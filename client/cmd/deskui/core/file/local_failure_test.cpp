#include "core/file/local_failure.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace core::file {
namespace {

TEST(LocalFailure, SystemErrorsNameTheirPlainCause) {
  struct Case {
    int error;
    FileAccess access;
    LocalFailureCause cause;
  };
  const Case cases[] = {
      {EACCES, FileAccess::write, LocalFailureCause::folderNotWritable},
      {EROFS, FileAccess::write, LocalFailureCause::folderNotWritable},
      {EACCES, FileAccess::read, LocalFailureCause::fileNotReadable},
      {ENOSPC, FileAccess::write, LocalFailureCause::diskFull},
      {EDQUOT, FileAccess::write, LocalFailureCause::diskFull},
      {ENAMETOOLONG, FileAccess::write, LocalFailureCause::nameTooLong},
      {ENOENT, FileAccess::read, LocalFailureCause::fileNotFound},
      {EFBIG, FileAccess::write, LocalFailureCause::tooLarge},
      {ENOTDIR, FileAccess::write, LocalFailureCause::folderNotWritable},
      {EIO, FileAccess::write, LocalFailureCause::writeFailed},
      {0, FileAccess::read, LocalFailureCause::readFailed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localFailureCause(c.error, c.access), c.cause) << "errno " << c.error;
  }
}

TEST(LocalFailure, TheOutputWriterNamesALongNameAndAFolderItCannotMake) {
  QTemporaryDir dir;
  const QString longName = QString(200, QChar(0x4E2D)) + QStringLiteral(".png");  // 603 bytes in UTF-8
  try {
    (void)SafeOutputFile::writeBytes(dir.filePath(longName), "x");
    FAIL() << "a name over 255 bytes was written";
  } catch (const LocalFileError& e) {
    EXPECT_EQ(e.cause(), LocalFailureCause::nameTooLong);
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  QFile blocker(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  try {
    (void)SafeOutputFile::writeBytes(dir.filePath(QStringLiteral("plain/out.png")), "x");
    FAIL() << "wrote below a plain file";
  } catch (const LocalFileError& e) {
    EXPECT_EQ(e.path(), dir.filePath(QStringLiteral("plain")));
    EXPECT_EQ(e.cause(), LocalFailureCause::folderNotWritable);
  }
}

TEST(LocalFailure, TheProblemOfAPlaceToWriteIsFoundBeforeTheWork) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString longName = QString(200, QChar(0x4E2D)) + QStringLiteral(".mp4");
  struct Case {
    const char* name;
    std::optional<LocalFileError> problem;
    std::optional<LocalFailureCause> cause;
  };
  const Case cases[] = {
      {"a folder still to be made", localFolderProblem(dir.filePath(QStringLiteral("new/deeper"))), std::nullopt},
      {"a file beside others", localOutputProblem(dir.filePath(QStringLiteral("out.mp4"))), std::nullopt},
      {"a folder below a plain file", localFolderProblem(dir.filePath(QStringLiteral("plain/sub"))),
       LocalFailureCause::folderNotWritable},
      {"a file below a plain file", localOutputProblem(dir.filePath(QStringLiteral("plain/out.mp4"))),
       LocalFailureCause::folderNotWritable},
      {"a name over 255 bytes", localOutputProblem(dir.filePath(longName)), LocalFailureCause::nameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.problem.has_value(), c.cause.has_value());
    if (c.cause) EXPECT_EQ(c.problem->cause(), *c.cause);
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new")))) << "a check made a folder";
}

TEST(LocalFailure, OnlyLocalFailuresAreFoundInACaughtException) {
  EXPECT_FALSE(localFailureOf(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(localFailureOf(nullptr));
  const auto found = localFailureOf(
      std::make_exception_ptr(LocalFileError(LocalFailureCause::diskFull, QStringLiteral("/a"), QStringLiteral("x"))));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->cause(), LocalFailureCause::diskFull);
}

}  // namespace
}  // namespace core::file
