#pragma once

// Local file failures a person can act on: the folder cannot be written or listed, the disk is full, the
// name is too long, the file cannot be read, is missing or is too large, a picture is cut short, a file changed
// while it was read. The output writer raises
// them; pages show them through core::feedback::localFailureText, never as a service failure.

#include "core/file/file_error.h"

#include <QString>

#include <exception>
#include <optional>

namespace core::file {

enum class LocalFailureCause {
  folderNotWritable,
  // A folder whose files cannot be listed (missing, not a folder, or no permission).
  folderNotReadable,
  diskFull,
  nameTooLong,
  fileNotReadable,
  fileNotFound,
  tooLarge,
  notAnExpectedFile,
  // A folder, a pipe, a socket or a device where a file was expected: reading it could wait for ever.
  notARegularFile,
  pictureIncomplete,
  // A link that leads nowhere: it loops back on itself, or what it names is gone.
  brokenLink,
  // Its size, its modification time or the file its path names moved while it was read.
  changedDuringRead,
  writeFailed,
  readFailed,
  // The reader process ended before it finished the file (it died, or was ended past its budget):
  // nothing is known against the file, and another try may read it.
  readInterrupted,
  // Every reader process stayed busy past the wait's bound: the file was not read at all.
  readersBusy,
};

// What() keeps the English text for the log; cause() and path() are for the user's message.
class LocalFileError final : public FileError {
 public:
  LocalFileError(LocalFailureCause cause, QString path, const QString& logText);

  [[nodiscard]] LocalFailureCause cause() const { return cause_; }
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  LocalFailureCause cause_;
  QString path_;
};

enum class FileAccess { read, write };

// The cause behind a system error number; a number without a plain cause gives the access's
// generic cause (writeFailed, readFailed).
[[nodiscard]] LocalFailureCause localFailureCause(int systemError, FileAccess access);

// A write that failed without a usable error number: disk full when the path's file system has
// no space left, otherwise by errno when it names a cause, else writeFailed.
[[nodiscard]] LocalFailureCause writeFailureCause(const QString& path, int systemError);

// A failed write of the file at `path`: when the cause is its folder, the folder is named, not a
// file that would have been made in it (a name the user may never have chosen).
[[nodiscard]] LocalFileError fileWriteError(LocalFailureCause cause, const QString& path, const QString& logText);

// The longest file name, in bytes of its encoded form, that common file systems take.
inline constexpr int kMaxFileNameBytes = 255;

// True when the last component of `path` is longer than kMaxFileNameBytes.
[[nodiscard]] bool fileNameTooLong(const QString& path);

// The local failure inside a caught exception, if it is one.
[[nodiscard]] std::optional<LocalFileError> localFailureOf(const std::exception_ptr& error);

// What on this machine keeps a file from being written into `folder` (made when missing): a place
// on the way that is no folder or cannot be written, or a disk without space. None when nothing
// stands in the way; the user is told the plain cause before the work is asked for.
[[nodiscard]] std::optional<LocalFileError> localFolderProblem(const QString& folder);
// The same for a file at `path`, whose name must also fit the file system (kMaxFileNameBytes).
[[nodiscard]] std::optional<LocalFileError> localOutputProblem(const QString& path);

// What keeps `folder` from taking new files, found by making one: an empty probe file made through
// the checked writer and removed again (a mount that takes no file, a permission the metadata does
// not tell, as for root on a read-only share), then a disk without space. A folder still to be made
// is not made: the nearest one that exists is probed. Blocking: for a worker.
[[nodiscard]] std::optional<LocalFileError> folderWriteProblem(const QString& folder);

// What keeps a picked or dropped path from being read as a file, told from its metadata alone (a
// pipe is never opened: its read would wait for a writer): missing (a broken link too), a folder
// (fileNotReadable) or a special file (notARegularFile). None for a regular file.
[[nodiscard]] std::optional<LocalFileError> localInputProblem(const QString& path);

}  // namespace core::file
