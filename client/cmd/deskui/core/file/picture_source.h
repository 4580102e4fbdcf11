#pragma once

// Where the picture readers take encoded bytes from: bytes already in memory, or a file read a
// piece at a time where the reader needs it, so that a check reads no more of a file than its
// header and a decode never holds the file beside its pixels. A source is used by one thread at
// a time; copies share the bytes or the open file.

#include "core/file/local_failure.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QIODevice;

namespace core::file {

class OutsideFile;

// The largest picture file opened: more than any picture within the pixel cap stores, even
// uncompressed at 16 bits a sample with alpha.
inline constexpr qint64 kMaxPictureFileBytes = qint64(4) << 30;

class PictureSource final {
 public:
  // No bytes.
  PictureSource() = default;
  // Bytes in memory are a source as they are (shared, never copied).
  PictureSource(const QByteArray& bytes);  // NOLINT(google-explicit-constructor)
  // A random-access device open for reading, read from its start at the size it has now. The
  // device must outlive the source and its copies. (The reader's own descriptors; App opens an
  // outside file through openFile.)
  explicit PictureSource(QIODevice& device);
  // A file the opener opened (core/file/outside_file.h), read up to the size it judged.
  explicit PictureSource(std::shared_ptr<const OutsideFile> file);
  // The file at path through the opener, at most kMaxPictureFileBytes; raises what
  // OutsideFile::open raises (missing, a folder or a special file, not readable, too large).
  [[nodiscard]] static PictureSource openFile(const QString& path);

  [[nodiscard]] qint64 size() const { return size_; }
  // Up to n bytes at `at` into out; the count copied, fewer only past the end or when the file
  // cannot give them (it shrank, or a read failed).
  qint64 read(qint64 at, void* out, qint64 n) const;
  [[nodiscard]] QByteArray read(qint64 at, qint64 n) const;
  // The bytes themselves when the source is in memory, else null.
  [[nodiscard]] const uchar* memory() const;
  // Everything: the bytes themselves from memory, one read of the file otherwise (for a library
  // that decodes from memory only).
  [[nodiscard]] QByteArray whole() const;
  // The opened file's descriptor, handed to the reader process; -1 for bytes or a device.
  [[nodiscard]] int descriptor() const;
  // The opened file's path, for a failure that names it; empty for bytes or a device.
  [[nodiscard]] QString path() const;
  // A file no longer as it was opened: changedDuringRead (never for bytes or a device). Asked at the
  // end of a read, so that a file that changed under it is refused, whatever was read.
  [[nodiscard]] std::optional<LocalFileError> changed() const;
  void requireUnchanged() const;

 private:
  QByteArray bytes_;
  QIODevice* device_ = nullptr;
  std::shared_ptr<const OutsideFile> file_;
  qint64 size_ = 0;
};

// Spans of a source for walks over its structure: from memory the bytes themselves, from a file
// through a window of a few kilobytes that moves as the walk does. A file that gives less than its
// size ends where it gave out: nothing past there is asked of it again, so a walk of a file cut
// under it costs what the file holds, not what its size said.
class PictureWindow final {
 public:
  explicit PictureWindow(const PictureSource& source);
  // The source's size, or where a read of it came short.
  [[nodiscard]] qint64 size() const { return end_; }
  // n bytes at `at`, valid until the next call; null when the source ends before them. Spans of
  // more than the window are read whole.
  const uchar* span(qint64 at, qint64 n);
  // Up to n bytes from `at` (at least one while at < size): as much as the window holds there.
  const uchar* some(qint64 at, qint64 n, qint64* count);
  // A read gave fewer bytes than the source's size promised (the file shrank, or a read failed).
  [[nodiscard]] bool failed() const { return failed_; }

 private:
  const PictureSource& source_;
  const uchar* memory_ = nullptr;
  QByteArray window_;
  qint64 start_ = 0;
  qint64 held_ = 0;
  qint64 end_ = 0;
  bool failed_ = false;

  // Reads the window at `at` (the whole span when it is larger); false when it comes short.
  bool load(qint64 at, qint64 n);
};

}  // namespace core::file
