/*
 * Reads a file once in chunks and feeds each chunk to MD5, SHA-1, SHA-256, SHA-512 and CRC32, so
 * the five values describe the same bytes. calculateHashesNow does this blocking, with
 * cancellation and progress reports; calculateHashes runs it on a worker and brings the progress
 * back as queued calls. HashResult can then tell which of its values a given checksum equals.
 * Failures leave as exceptions: LocalFileError for the file, HashCancelledError for a cancel and
 * runtime_error for OpenSSL.
 */
#include "features/document_tools/services/file_hash_service.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/utils/text_rules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include <cerrno>

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <vector>

namespace features::document_tools {

namespace {

// Owns one OpenSSL digest context. Copying is deleted because two owners would free the same ctx.
struct DigestContext final {
  explicit DigestContext(const EVP_MD* md) : ctx(EVP_MD_CTX_new()) {
    if (ctx == nullptr || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
      throw std::runtime_error("digest init failed");
    }
  }
  ~DigestContext() { EVP_MD_CTX_free(ctx); }
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;

  void add(const char* data, qint64 size) const {
    if (EVP_DigestUpdate(ctx, data, static_cast<size_t>(size)) != 1) {
      throw std::runtime_error("digest update failed");
    }
  }
  // Finalising ends the digest, so call this once, after the last add. length is the digest's real
  // size within the larger array: 16 bytes for MD5, which give 32 hex digits.
  [[nodiscard]] QString hex() const {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, out.data(), &length) != 1) {
      throw std::runtime_error("digest final failed");
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out.data()), length).toHex());
  }

  EVP_MD_CTX* ctx;
};

}  // namespace

HashCancelledError::HashCancelledError() : std::runtime_error("哈希计算已取消") {}

std::optional<QString> HashResult::getMatchedType(const QString& candidate) const {
  const QString c = core::utils::trimmed(candidate.toLower());
  const std::pair<const QString*, const char*> values[] = {
      {&md5, "MD5"}, {&sha1, "SHA-1"}, {&sha256, "SHA-256"}, {&sha512, "SHA-512"}, {&crc32, "CRC32"}};
  for (const auto& [value, name] : values) {
    // Both sides are lower-cased, since crc32 is stored in capitals and the digests in small
    // letters. The first match in the order above wins.
    if (value->toLower() == c) {
      return QString::fromLatin1(name);
    }
  }
  return std::nullopt;
}

FileHashService& FileHashService::instance() {
  static FileHashService service;
  return service;
}

HashResult FileHashService::calculateHashesNow(const QString& path, const HashProgressCallback& onProgress,
                                               const HashCancelFlag& cancel) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  const QFileInfo info(path);
  if (!info.exists()) {
    throw LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("missing ") + path);
  }
  if (!info.isFile()) {
    throw LocalFileError(LocalFailureCause::fileNotReadable, path, QStringLiteral("not a file ") + path);
  }
  const qint64 size = info.size();
  QFile file(path);
  // Cleared first, so that localFailureCause does not judge by a value left over from an earlier
  // call.
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    throw LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                         QStringLiteral("cannot open ") + path + QStringLiteral(": ") + file.errorString());
  }
  const DigestContext md5(EVP_md5());
  const DigestContext sha1(EVP_sha1());
  const DigestContext sha256(EVP_sha256());
  const DigestContext sha512(EVP_sha512());
  uLong crc = crc32(0L, Z_NULL, 0);
  std::vector<char> chunk(static_cast<size_t>(kChunkSize));
  qint64 done = 0;
  QElapsedTimer sinceReport;
  sinceReport.start();
  while (true) {
    // Looked at once per chunk, so a cancel takes effect after the read in progress. A null flag
    // means the run cannot be cancelled.
    if (cancel && cancel->load()) {
      throw HashCancelledError();
    }
    errno = 0;
    const qint64 n = file.read(chunk.data(), kChunkSize);
    if (n < 0) {
      throw LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                           QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
    }
    // End of file. An empty file stops here on the first pass and gets the digests of no input,
    // with CRC32 00000000.
    if (n == 0) {
      break;
    }
    md5.add(chunk.data(), n);
    sha1.add(chunk.data(), n);
    sha256.add(chunk.data(), n);
    sha512.add(chunk.data(), n);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
    done += n;
    // Reports come at least 100 ms apart. A short file may finish without one, and a last report
    // with done equal to size is not guaranteed.
    if (onProgress && sinceReport.elapsed() >= 100) {
      sinceReport.restart();
      onProgress(done, size);
    }
  }
  HashResult r;
  r.md5 = md5.hex();
  r.sha1 = sha1.hex();
  r.sha256 = sha256.hex();
  r.sha512 = sha512.hex();
  // Padded to eight digits: a checksum of 0x1A2B becomes 00001A2B.
  r.crc32 = QStringLiteral("%1").arg(static_cast<quint32>(crc), 8, 16, QLatin1Char('0')).toUpper();
  r.fileSize = size;
  return r;
}

QCoro::Task<HashResult> FileHashService::calculateHashes(QString path, HashProgressCallback onProgress,
                                                         HashCancelFlag cancel) {
  // Progress comes back to the Qt thread through this object; reports still queued when it goes
  // are dropped.
  auto relay = std::make_unique<QObject>();
  QObject* context = relay.get();
  HashProgressCallback post;
  if (onProgress) {
    post = [context, onProgress](qint64 done, qint64 total) {
      QMetaObject::invokeMethod(context, [onProgress, done, total] { onProgress(done, total); }, Qt::QueuedConnection);
    };
  }
  auto work = [path, post, cancel] { return calculateHashesNow(path, post, cancel); };
  HashResult result = co_await core::async::runOnWorker(work);
  // Runs the progress calls still queued for context before the result is handed over; otherwise
  // they would be dropped with relay when the coroutine ends.
  QCoreApplication::sendPostedEvents(context);
  co_return result;
}

}  // namespace features::document_tools
