/*
 * Checks that local file failures get the right cause and path, with real files, links and a pipe
 * in temporary folders. Tables pair an input with the cause expected, or with none when nothing
 * stands in the way. The error number mapping and the unwrapping of exceptions need no disk; the
 * other tests act on the file system, so setup such as making a pipe or a link is asserted before
 * the check that relies on it. The tests need a Unix-like system, and the folder probe picks its
 * target by whether it runs as root.
 */
#include "core/file/local_failure.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace core::file {
namespace {

TEST(LocalFailure, SystemErrorsNameTheirPlainCause) {
  struct Case {
    int error;
    FileAccess access;
    LocalFailureCause cause;
  };
  // The access matters as much as the number: EACCES blames the folder for a write and the file
  // for a read. EIO and 0 have no case of their own and show the generic cause of their access.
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
      {ELOOP, FileAccess::read, LocalFailureCause::brokenLink},
      {0, FileAccess::read, LocalFailureCause::readFailed},
  };
  for (const Case& c : cases) {
    // The rows share this line, so the number printed tells which one failed.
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
  // A refused name must not leave a file behind.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  // A plain file standing where a folder is needed makes any path below it impossible to create.
  QFile blocker(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  try {
    (void)SafeOutputFile::writeBytes(dir.filePath(QStringLiteral("plain/out.png")), "x");
    FAIL() << "wrote below a plain file";
  } catch (const LocalFileError& e) {
    // The error names the place that blocks the write, not the out.png that would have gone below
    // it.
    EXPECT_EQ(e.path(), dir.filePath(QStringLiteral("plain")));
    EXPECT_EQ(e.cause(), LocalFailureCause::folderNotWritable);
  }
}

TEST(LocalFailure, TheProblemOfAPlaceToWriteIsFoundBeforeTheWork) {
  QTemporaryDir dir;
  QFile blocker(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Each of these characters takes three bytes in UTF-8, so the name passes the 255-byte limit
  // with only 204 characters.
  const QString longName = QString(200, QChar(0x4E2D)) + QStringLiteral(".mp4");
  struct Case {
    const char* name;
    std::optional<LocalFileError> problem;
    std::optional<LocalFailureCause> cause;
  };
  // The checks run while this table is built, so the blocking file above must already exist.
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
    // Stops the test on a mismatch, so the problem is dereferenced below only when there is one.
    ASSERT_EQ(c.problem.has_value(), c.cause.has_value());
    if (c.cause) EXPECT_EQ(c.problem->cause(), *c.cause);
  }
  // For "new/deeper" the check walks up to the temporary folder, the nearest place that exists,
  // and judges that one without making anything.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new")))) << "a check made a folder";
}

// A picked or dropped path is told apart from its metadata, never by opening it: a pipe would hold
// the read until a writer came.
TEST(LocalFailure, AnInputThatIsNoRegularFileIsNamedWithoutOpeningIt) {
  QTemporaryDir dir;
  const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  QFile plain(path("plain.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // With no writer on this pipe, an ordinary blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(path("pipe.png"), path("link-to-pipe.png")));
  // The target is never made. The check follows links, so this one reads as a missing file, just
  // like the plain name gone.png.
  ASSERT_TRUE(QFile::link(path("gone.png"), path("broken-link.png")));
  ASSERT_TRUE(QFile::link(path("plain.txt"), path("link-to-plain.txt")));
  const struct {
    const char* name;
    std::optional<LocalFailureCause> cause;
  } cases[] = {
      {"plain.txt", std::nullopt},
      {"link-to-plain.txt", std::nullopt},
      {"pipe.png", LocalFailureCause::notARegularFile},
      {"link-to-pipe.png", LocalFailureCause::notARegularFile},
      {"gone.png", LocalFailureCause::fileNotFound},
      {"broken-link.png", LocalFailureCause::fileNotFound},
      {".", LocalFailureCause::fileNotReadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problem = localInputProblem(path(c.name));
    ASSERT_EQ(problem.has_value(), c.cause.has_value());
    if (c.cause) {
      EXPECT_EQ(problem->cause(), *c.cause);
      // The path comes back as it was asked for: a link is named itself, not its target.
      EXPECT_EQ(problem->path(), path(c.name));
    }
  }
  // A character device falls into the same group as the pipe.
  EXPECT_EQ(localInputProblem(QStringLiteral("/dev/null"))->cause(), LocalFailureCause::notARegularFile);
}

// A folder is tried by making a file in it, which is removed again: a folder that takes none is
// named, whatever its permission bits say (root ignores them; a kernel file system still refuses).
TEST(LocalFailure, AFolderThatTakesNoFileIsFoundByTryingOne) {
  QTemporaryDir dir;
  EXPECT_FALSE(folderWriteProblem(dir.path()));
  // The probe goes into the temporary folder, the nearest one that exists; the three missing
  // levels are not made.
  EXPECT_FALSE(folderWriteProblem(dir.filePath(QStringLiteral("still/to/make"))));
  // Hidden entries are listed because the probe's name starts with a dot, and folders because none
  // may have been created on the way.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
      << "the check left something behind";
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  EXPECT_EQ(folderWriteProblem(dir.filePath(QStringLiteral("plain")))->cause(), LocalFailureCause::folderNotWritable);
  const QString locked = dir.filePath(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  // Without write permission the owner can still enter and list the folder but cannot make a file
  // in it, unless the user is root.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Root may write into it all the same; the kernel's own folders refuse new files to everyone.
  const bool rootWrites = ::geteuid() == 0;
  const QString refusing = rootWrites ? QStringLiteral("/sys/kernel") : locked;
  const auto problem = folderWriteProblem(refusing);
  ASSERT_TRUE(problem.has_value()) << refusing.toStdString();
  EXPECT_EQ(problem->cause(), LocalFailureCause::folderNotWritable);
  // The folder is reported, not the probe file that could not be made in it.
  EXPECT_EQ(problem->path(), refusing);
  // Gives the owner write permission back before the temporary folder is cleaned up.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Where making the folder would fail on a link, the check fails too: a loop, a folder below one and a
// dangling link are no place to write, whatever their parent takes.
TEST(LocalFailure, AFolderBehindABrokenLinkIsNoPlaceToWrite) {
  QTemporaryDir dir;
  const QDir at(dir.path());
  // symlink does not need its target to exist, so a can point to b before b is made; the next call
  // closes the loop.
  ASSERT_EQ(::symlink(qPrintable(at.filePath("b")), qPrintable(at.filePath("a"))), 0);
  ASSERT_EQ(::symlink(qPrintable(at.filePath("a")), qPrintable(at.filePath("b"))), 0);
  ASSERT_EQ(::symlink(qPrintable(at.filePath("gone/target")), qPrintable(at.filePath("dangling"))), 0);
  // The walk up stops in different places: "a/below" cannot be resolved because of the loop and is
  // kept as it stands, while "dangling/below" is missing and leads up to the link itself. None of
  // the four ends at a folder.
  for (const char* folder : {"a", "a/below", "dangling", "dangling/below"}) {
    const auto problem = folderWriteProblem(at.filePath(QString::fromLatin1(folder)));
    ASSERT_TRUE(problem.has_value()) << folder;
    EXPECT_EQ(problem->cause(), LocalFailureCause::folderNotWritable) << folder;
    EXPECT_TRUE(localFolderProblem(at.filePath(QString::fromLatin1(folder))).has_value()) << folder;
  }
  // A link to a folder is that folder.
  ASSERT_TRUE(at.mkpath("real"));
  // For "linked/new" the walk stops at the link, which counts as a folder because its target is
  // one, and the probe is made in there.
  ASSERT_EQ(::symlink(qPrintable(at.filePath("real")), qPrintable(at.filePath("linked"))), 0);
  EXPECT_FALSE(folderWriteProblem(at.filePath("linked/new")));
}

TEST(LocalFailure, OnlyLocalFailuresAreFoundInACaughtException) {
  EXPECT_FALSE(localFailureOf(std::make_exception_ptr(std::runtime_error("x"))));
  // A null pointer has to be caught before the rethrow, since rethrowing one is undefined.
  EXPECT_FALSE(localFailureOf(nullptr));
  // The failure is returned by value, so its cause can be read after the exception has been
  // handled.
  const auto found = localFailureOf(
      std::make_exception_ptr(LocalFileError(LocalFailureCause::diskFull, QStringLiteral("/a"), QStringLiteral("x"))));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->cause(), LocalFailureCause::diskFull);
}

}  // namespace
}  // namespace core::file
