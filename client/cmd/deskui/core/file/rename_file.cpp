#include "core/file/rename_file.h"

#include "core/file/local_failure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace core::file {

namespace {

[[noreturn]] void failRename(int error, const QString& from, const QString& to) {
  // A missing source is the file's own cause; anything else is the folder's.
  if (error == ENOENT && !QFileInfo::exists(from)) {
    throw LocalFileError(LocalFailureCause::fileNotFound, from, QStringLiteral("cannot rename a missing ") + from);
  }
  throw LocalFileError(localFailureCause(error, FileAccess::write), QFileInfo(to).path(),
                       QStringLiteral("cannot rename ") + from + QStringLiteral(" to ") + to);
}

// Whether renameat2 says the file system (or the kernel) has no such rename, so that another way
// must be taken.
bool noReplaceUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

}  // namespace

RenameOutcome renameWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
    return RenameOutcome::renamed;
  }
  if (errno == EEXIST) {
    return RenameOutcome::targetExists;
  }
  if (!noReplaceUnsupported(errno)) {
    failRename(errno, from, to);
  }
  return detail::renameByLinking(from, to);
}

RenameOutcome detail::renameByLinking(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::link(source.constData(), target.constData()) != 0) {
    if (errno == EEXIST) {
      return RenameOutcome::targetExists;
    }
    failRename(errno, from, to);
  }
  if (::unlink(source.constData()) != 0) {
    const int error = errno;
    (void)::unlink(target.constData());  // the file keeps its one old name
    failRename(error, from, to);
  }
  return RenameOutcome::renamed;
}

}  // namespace core::file
