#pragma once

// The one opener of a file a user picked or an outside party named. It opens without blocking (a
// pipe or a device never holds the caller) and judges the descriptor it opened before any byte is
// read: a regular file, its size within the caller's limit. What it opened is read by position
// only, up to the size judged, or handed on as a descriptor (to the reader process); a read that
// ends checks the file again, and one whose size, modification time or identity (device and inode
// the path names) moved under it is refused. A link the user picked is followed to its file.
// App's own data files (core/persistence) do not come through here.

#include "core/file/local_failure.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace core::file {

// No limit of the caller's on the size (a file handed on as a descriptor, read where it is needed).
inline constexpr qint64 kAnyFileSize = std::numeric_limits<qint64>::max();

class OutsideFile final {
 public:
  // Raises LocalFileError: fileNotFound (a broken link too), fileNotReadable (a folder, no
  // permission), notARegularFile (a pipe, a socket, a device), tooLarge (more than maxBytes).
  [[nodiscard]] static std::shared_ptr<const OutsideFile> open(const QString& path, qint64 maxBytes);
  ~OutsideFile();
  OutsideFile(const OutsideFile&) = delete;
  OutsideFile& operator=(const OutsideFile&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }
  // Open for reading until the object goes; close-on-exec.
  [[nodiscard]] int descriptor() const { return descriptor_; }
  // As judged at the open: reads never go past it.
  [[nodiscard]] qint64 size() const { return size_; }
  // The opened file by a name of its descriptor (/proc/self/fd/N), for a library that takes a path
  // only: it opens this same file again, never what the path names by now.
  [[nodiscard]] QString descriptorPath() const;
  // Up to n bytes at `at` into out; fewer only at the judged end, or when the file gives less (it
  // shrank, or the read failed: -1 then).
  qint64 read(qint64 at, void* out, qint64 n) const;
  // Up to n bytes at `at` (fewer at the judged end or where the file shrank); raises readFailed.
  [[nodiscard]] QByteArray bytesAt(qint64 at, qint64 n) const;
  // The failure when the file is no longer as judged (changedDuringRead, naming the path): its size
  // or its modification time moved, or its path names another file or none.
  [[nodiscard]] std::optional<LocalFileError> changed() const;
  void requireUnchanged() const;

 private:
  OutsideFile(QString path, int descriptor, qint64 size, std::int64_t modifiedNs, std::uint64_t device, std::uint64_t inode);

  QString path_;
  int descriptor_ = -1;
  qint64 size_ = 0;
  std::int64_t modifiedNs_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

// A file read in order, a piece at a time, for a caller that streams it on (an upload, a check).
class OutsideFileReader final {
 public:
  explicit OutsideFileReader(std::shared_ptr<const OutsideFile> file) : file_(std::move(file)) {}
  // Raises what OutsideFile::open raises.
  [[nodiscard]] static std::unique_ptr<OutsideFileReader> open(const QString& path, qint64 maxBytes);
  [[nodiscard]] const OutsideFile& file() const { return *file_; }
  // The next piece of at most n bytes; empty at the judged end, once the file was checked unchanged.
  // Raises readFailed, and changedDuringRead (also when the file ends before its judged size).
  [[nodiscard]] QByteArray next(qint64 n);

 private:
  std::shared_ptr<const OutsideFile> file_;
  qint64 at_ = 0;
};

// The whole file, opened through the opener and read a piece at a time up to its judged size, then
// checked unchanged: for a caller that hands the bytes on whole (a request, a text to parse). Raises
// what OutsideFile::open raises, readFailed, and changedDuringRead.
[[nodiscard]] QByteArray readOutsideFile(const QString& path, qint64 maxBytes);

// The file a piece at a time (at most pieceBytes each, in order) into take, then checked unchanged;
// take returns false to stop early (no check then). Raises as readOutsideFile does.
void streamOutsideFile(const OutsideFile& file, qint64 pieceBytes, const std::function<bool(const char*, qint64)>& take);

}  // namespace core::file
