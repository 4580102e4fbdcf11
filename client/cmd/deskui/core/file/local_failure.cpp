#include "core/file/local_failure.h"

#include "core/file/safe_output_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace core::file {

LocalFileError::LocalFileError(LocalFailureCause cause, QString path, const QString& logText)
    : FileError(logText), cause_(cause), path_(std::move(path)) {}

LocalFailureCause localFailureCause(int systemError, FileAccess access) {
  const bool writing = access == FileAccess::write;
  switch (systemError) {
    case EACCES:
    case EPERM:
    case EROFS:
      return writing ? LocalFailureCause::folderNotWritable : LocalFailureCause::fileNotReadable;
    case ENOSPC:
    case EDQUOT:
      return LocalFailureCause::diskFull;
    case ENAMETOOLONG:
      return LocalFailureCause::nameTooLong;
    case ENOENT:
      return writing ? LocalFailureCause::folderNotWritable : LocalFailureCause::fileNotFound;
    case ENOTDIR:
    case EEXIST:  // a plain file stands where a folder must be made
      return writing ? LocalFailureCause::folderNotWritable : LocalFailureCause::fileNotFound;
    case EFBIG:
    case EOVERFLOW:
      return LocalFailureCause::tooLarge;
    case ELOOP:
      return writing ? LocalFailureCause::folderNotWritable : LocalFailureCause::brokenLink;
    case EISDIR:
      return writing ? LocalFailureCause::writeFailed : LocalFailureCause::fileNotReadable;
    default:
      return writing ? LocalFailureCause::writeFailed : LocalFailureCause::readFailed;
  }
}

LocalFailureCause writeFailureCause(const QString& path, int systemError) {
  if (fileNameTooLong(path)) {
    return LocalFailureCause::nameTooLong;
  }
  const LocalFailureCause byNumber = localFailureCause(systemError, FileAccess::write);
  if (byNumber != LocalFailureCause::writeFailed) {
    return byNumber;
  }
  QFileInfo info(path);
  while (!info.exists() && !info.path().isEmpty() && info.path() != info.filePath()) {
    info = QFileInfo(info.path());
  }
  const QStorageInfo storage(info.filePath());
  if (storage.isValid() && storage.isReady() && storage.bytesAvailable() == 0) {
    return LocalFailureCause::diskFull;
  }
  return LocalFailureCause::writeFailed;
}

LocalFileError fileWriteError(LocalFailureCause cause, const QString& path, const QString& logText) {
  const QString named = cause == LocalFailureCause::folderNotWritable ? QFileInfo(path).absolutePath() : path;
  return LocalFileError(cause, named, logText);
}

bool fileNameTooLong(const QString& path) {
  return QFile::encodeName(QFileInfo(path).fileName()).size() > kMaxFileNameBytes;
}

std::optional<LocalFileError> localFailureOf(const std::exception_ptr& error) {
  if (!error) {
    return std::nullopt;
  }
  try {
    std::rethrow_exception(error);
  } catch (const LocalFileError& e) {
    return e;
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

// The nearest place that exists: the folder, or the one it would be made in. An entry counts as it
// stands, a link included: a dangling link or a loop is where making the folder fails, so the walk
// stops there (and the caller finds no folder) instead of judging a parent that would take it.
QString nearestExistingPlace(const QString& folder) {
  namespace fs = std::filesystem;
  QString at = QDir::cleanPath(QDir(folder).absolutePath());
  for (;;) {
    std::error_code error;
    const auto entry = fs::symlink_status(fs::path(QFile::encodeName(at).toStdString()), error);
    if (entry.type() != fs::file_type::not_found) break;
    const QString up = QFileInfo(at).path();
    if (up == at) break;
    at = up;
  }
  return at;
}

}  // namespace

std::optional<LocalFileError> localFolderProblem(const QString& folder) {
  const QString at = nearestExistingPlace(folder);
  const QFileInfo place(at);
  if (!place.isDir()) {
    return LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("not a folder: ") + at);
  }
  if (!place.isWritable()) {
    return LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("folder not writable: ") + at);
  }
  const QStorageInfo storage(at);
  if (storage.isValid() && storage.isReady() && (storage.isReadOnly() || storage.bytesAvailable() == 0)) {
    return storage.isReadOnly()
               ? LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("read-only file system: ") + at)
               : LocalFileError(LocalFailureCause::diskFull, at, QStringLiteral("no space left: ") + at);
  }
  return std::nullopt;
}

std::optional<LocalFileError> localOutputProblem(const QString& path) {
  if (fileNameTooLong(path)) {
    return LocalFileError(LocalFailureCause::nameTooLong, path, QStringLiteral("name too long: ") + path);
  }
  return localFolderProblem(QFileInfo(path).path());
}

std::optional<LocalFileError> folderWriteProblem(const QString& folder) {
  const QString at = nearestExistingPlace(folder);
  if (!QFileInfo(at).isDir()) {
    return LocalFileError(LocalFailureCause::folderNotWritable, at, QStringLiteral("not a folder: ") + at);
  }
  // The file system's own answer first: a kernel's folder reports no free space, yet what keeps a
  // file out of it is its permission.
  try {
    const QString probe = SafeOutputFile::reserve(QDir(at).filePath(QStringLiteral(".corvane-write-check")));
    QFile::remove(probe);
  } catch (const LocalFileError& e) {
    // The probe's own name means nothing to the user: the folder is what cannot take files.
    return LocalFileError(e.cause(), at, QString::fromUtf8(e.what()));
  }
  // An empty file still fits on a full disk; a file with content would not.
  const QStorageInfo storage(at);
  if (storage.isValid() && storage.isReady() && storage.bytesAvailable() == 0) {
    return LocalFileError(LocalFailureCause::diskFull, at, QStringLiteral("no space left: ") + at);
  }
  return std::nullopt;
}

std::optional<LocalFileError> localInputProblem(const QString& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(QFile::encodeName(path).toStdString()), error);
  switch (status.type()) {
    case fs::file_type::regular:
      return std::nullopt;
    case fs::file_type::not_found:
      return LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("missing ") + path);
    case fs::file_type::directory:
      return LocalFileError(LocalFailureCause::fileNotReadable, path, QStringLiteral("a folder, not a file: ") + path);
    case fs::file_type::none:
      // The status itself could not be read (a folder on the way without permission).
      return LocalFileError(localFailureCause(error.value(), FileAccess::read), path,
                            QStringLiteral("cannot stat ") + path);
    default:
      return LocalFileError(LocalFailureCause::notARegularFile, path, QStringLiteral("not a regular file: ") + path);
  }
}

}  // namespace core::file
