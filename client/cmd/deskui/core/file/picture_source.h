#pragma once

// Where the picture readers take encoded bytes from: bytes already in memory, or a file read a
// piece at a time where the reader needs it, so that a check reads no more of a file than its
// header and a decode never holds the file beside its pixels. A source is used by one thread at
// a time; copies share the bytes or the open file.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class QIODevice;

namespace core::file {

class PictureSource final {
 public:
  // No bytes.
  PictureSource() = default;
  // Bytes in memory are a source as they are (shared, never copied).
  PictureSource(const QByteArray& bytes);  // NOLINT(google-explicit-constructor)
  // A random-access device open for reading, read from its start at the size it has now. The
  // device must outlive the source and its copies.
  explicit PictureSource(QIODevice& device);
  // The file at path; raises LocalFileError (missing, not readable) when it cannot be opened.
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
  // The device read from, none for bytes in memory (a file's descriptor goes to the reader process).
  [[nodiscard]] QIODevice* device() const { return device_.get(); }

 private:
  QByteArray bytes_;
  std::shared_ptr<QIODevice> device_;
  qint64 size_ = 0;
};

// Spans of a source for walks over its structure: from memory the bytes themselves, from a file
// through a window of a few kilobytes that moves as the walk does.
class PictureWindow final {
 public:
  explicit PictureWindow(const PictureSource& source);
  [[nodiscard]] qint64 size() const { return source_.size(); }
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
  bool failed_ = false;
};

}  // namespace core::file
