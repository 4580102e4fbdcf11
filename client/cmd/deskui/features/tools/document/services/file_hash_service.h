#pragma once

// MD5, SHA-1, SHA-256, SHA-512 and CRC-32 of a file in one sequential read, off the Qt thread,
// in chunks that each digest reads on its own thread (memory stays at a few chunks whatever the
// size), with optional progress and cancel.

#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::document_tools {

struct HashResult final {
  QString md5;
  QString sha1;
  QString sha256;
  QString sha512;
  QString crc32;  // eight upper-case hexadecimal digits
  qint64 fileSize = 0;

  // "MD5", "SHA-1", "SHA-256", "SHA-512" or "CRC32" when the candidate (case and surrounding white
  // space ignored) equals that value; none otherwise.
  [[nodiscard]] std::optional<QString> getMatchedType(const QString& candidate) const;
  bool operator==(const HashResult&) const = default;
};

// The calculation was cancelled before the end of the file.
class HashCancelledError final : public std::runtime_error {
 public:
  HashCancelledError();
};

// Set from the Qt thread to stop a running calculation at its next chunk.
using HashCancelFlag = std::shared_ptr<std::atomic_bool>;
// (bytes read, file size); called on the Qt thread, at most a few times a second.
using HashProgressCallback = std::function<void(qint64 done, qint64 total)>;

class FileHashService final {
 public:
  static constexpr qint64 kChunkSize = 1 << 20;

  [[nodiscard]] static FileHashService& instance();

  // Raises a core::file::FileError naming the path when the file cannot be found, opened or read,
  // and HashCancelledError when cancelled.
  QCoro::Task<HashResult> calculateHashes(QString path, HashProgressCallback onProgress = {},
                                          HashCancelFlag cancel = {});
  // The same, blocking, on the calling thread (progress from that thread).
  [[nodiscard]] static HashResult calculateHashesNow(const QString& path, const HashProgressCallback& onProgress = {},
                                                     const HashCancelFlag& cancel = {});

 private:
  FileHashService() = default;
};

}  // namespace features::document_tools
