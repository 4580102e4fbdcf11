#include "features/tools/document/services/file_hash_service.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"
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

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace features::document_tools {

namespace {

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

namespace {

// The file read once into a ring of chunks that every digest reads on a thread of its own: the
// whole takes as long as the slowest digest, not the sum of all five. A chunk is read again only
// after every digest is done with it, so memory stays at the ring whatever the file's size.
class ChunkRing final {
 public:
  static constexpr int kSlots = 8;

  explicit ChunkRing(int readers) : readers_(readers) {
    for (auto& slot : slots_) {
      slot.data.resize(static_cast<size_t>(FileHashService::kChunkSize));
    }
  }

  // The reader's side: the buffer for chunk `index`, once every digest is done with what it held.
  // Null when the digests stopped.
  char* acquire(qint64 index) {
    Slot& slot = slots_[static_cast<size_t>(index % kSlots)];
    std::unique_lock lock(mutex_);
    consumed_.wait(lock, [&] { return slot.pending == 0 || stopped_; });
    return stopped_ ? nullptr : slot.data.data();
  }
  void publish(qint64 index, qint64 size) {
    {
      const std::lock_guard lock(mutex_);
      Slot& slot = slots_[static_cast<size_t>(index % kSlots)];
      slot.size = size;
      slot.pending = readers_;
      published_ = index + 1;
    }
    produced_.notify_all();
  }
  // No chunk follows; or, with an error, the digests stop where they are.
  void finish() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    produced_.notify_all();
  }
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    produced_.notify_all();
    consumed_.notify_all();
  }

  // A digest's side: feed(data, size) for every chunk in order, until the end of the file.
  template <class Feed>
  void readAll(Feed&& feed) {
    for (qint64 next = 0;; ++next) {
      Slot* slot = nullptr;
      {
        std::unique_lock lock(mutex_);
        produced_.wait(lock, [&] { return stopped_ || next < published_ || finished_; });
        if (stopped_ || next >= published_) {
          return;
        }
        slot = &slots_[static_cast<size_t>(next % kSlots)];
      }
      feed(slot->data.data(), slot->size);
      bool free = false;
      {
        const std::lock_guard lock(mutex_);
        free = --slot->pending == 0;
      }
      if (free) {
        consumed_.notify_one();
      }
    }
  }

 private:
  struct Slot {
    std::vector<char> data;
    qint64 size = 0;
    int pending = 0;  // digests still to read it
  };
  const int readers_;
  std::array<Slot, kSlots> slots_;
  std::mutex mutex_;
  std::condition_variable produced_;
  std::condition_variable consumed_;
  qint64 published_ = 0;
  bool finished_ = false;
  bool stopped_ = false;
};

// The reflected CRC-32 of IEEE 802.3 over the chunks, as zlib computes it.
struct CrcDigest final {
  uLong value = crc32(0L, Z_NULL, 0);
  void add(const char* data, qint64 size) {
    while (size > 0) {
      const auto part = static_cast<uInt>(std::min<qint64>(size, 1 << 30));
      value = crc32(value, reinterpret_cast<const Bytef*>(data), part);
      data += part;
      size -= part;
    }
  }
};

}  // namespace

HashResult FileHashService::calculateHashesNow(const QString& path, const HashProgressCallback& onProgress,
                                               const HashCancelFlag& cancel) {
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  // Through the one opener: a folder, a pipe or a device is refused before any read; the digests
  // are of the size it judged, and a file that changed while it was read is refused at the end.
  const auto file = core::file::OutsideFile::open(path, core::file::kAnyFileSize);
  const qint64 size = file->size();
  ::posix_fadvise(file->descriptor(), 0, 0, POSIX_FADV_SEQUENTIAL);
  const DigestContext md5(EVP_md5());
  const DigestContext sha1(EVP_sha1());
  const DigestContext sha256(EVP_sha256());
  const DigestContext sha512(EVP_sha512());
  CrcDigest crc;

  ChunkRing ring(5);
  std::mutex failureMutex;
  std::exception_ptr failure;
  std::vector<std::thread> digests;
  // Every way out of the read (end, error, cancel) lets the digest threads end first.
  bool joined = false;
  auto joinDigests = [&](bool complete) {
    if (joined) {
      return;
    }
    joined = true;
    if (complete) {
      ring.finish();
    } else {
      ring.stop();
    }
    for (auto& t : digests) {
      t.join();
    }
  };
  struct OnExit {
    std::function<void()> run;
    ~OnExit() { run(); }
  } stopOnExit{[&] { joinDigests(false); }};
  auto digestThread = [&](auto add) {
    digests.emplace_back([&ring, &failureMutex, &failure, add] {
      try {
        ring.readAll(add);
      } catch (...) {
        {
          const std::lock_guard lock(failureMutex);
          failure = std::current_exception();
        }
        ring.stop();
      }
    });
  };
  digestThread([&md5](const char* d, qint64 n) { md5.add(d, n); });
  digestThread([&sha1](const char* d, qint64 n) { sha1.add(d, n); });
  digestThread([&sha256](const char* d, qint64 n) { sha256.add(d, n); });
  digestThread([&sha512](const char* d, qint64 n) { sha512.add(d, n); });
  digestThread([&crc](const char* d, qint64 n) { crc.add(d, n); });

  qint64 done = 0;
  QElapsedTimer sinceReport;
  sinceReport.start();
  for (qint64 index = 0;; ++index) {
    if (cancel && cancel->load()) {
      throw HashCancelledError();
    }
    char* buffer = ring.acquire(index);
    if (buffer == nullptr) {
      break;  // a digest failed; its error is raised below
    }
    errno = 0;
    const qint64 n = file->read(done, buffer, kChunkSize);
    if (n < 0) {
      throw LocalFileError(core::file::localFailureCause(errno, core::file::FileAccess::read), path,
                           QStringLiteral("cannot read ") + path);
    }
    if (n == 0) {
      break;
    }
    ring.publish(index, n);
    done += n;
    if (onProgress && sinceReport.elapsed() >= 100) {
      sinceReport.restart();
      onProgress(done, size);
    }
  }
  joinDigests(true);
  if (failure) {
    std::rethrow_exception(failure);
  }
  file->requireUnchanged();
  HashResult r;
  r.md5 = md5.hex();
  r.sha1 = sha1.hex();
  r.sha256 = sha256.hex();
  r.sha512 = sha512.hex();
  r.crc32 = QStringLiteral("%1").arg(static_cast<quint32>(crc.value), 8, 16, QLatin1Char('0')).toUpper();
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
  QCoreApplication::sendPostedEvents(context);
  co_return result;
}

}  // namespace features::document_tools
