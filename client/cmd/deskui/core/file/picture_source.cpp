/*
 * Serves byte ranges of an encoded picture from memory, a device or an opened file, whichever the
 * source was built from. Reads are clamped to the size taken at construction, and a shortfall
 * shows in the count returned. PictureWindow sits on top for parsing: it points straight into
 * memory when it can, else fills a buffer through PictureSource::read, and a short load lowers the
 * end that later calls check against. It keeps a reference to the source, which must outlive it.
 */
#include "core/file/picture_source.h"

#include "core/file/local_failure.h"
#include "core/file/outside_file.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace core::file {

namespace {

// Enough for every header and directory a walk reads at once; a longer span is read whole.
constexpr qint64 kWindowBytes = 64 * 1024;

}  // namespace

PictureSource::PictureSource(const QByteArray& bytes) : bytes_(bytes), size_(bytes.size()) {}

PictureSource::PictureSource(QIODevice& device) : device_(&device), size_(std::max<qint64>(0, device.size())) {}

// Members are set in declaration order, so file_ already holds the pointer when size_ is read from
// it; the parameter has been moved from by then.
PictureSource::PictureSource(std::shared_ptr<const OutsideFile> file) : file_(std::move(file)), size_(file_->size()) {}

PictureSource PictureSource::openFile(const QString& path) { return PictureSource(OutsideFile::open(path, kMaxPictureFileBytes)); }

int PictureSource::descriptor() const { return file_ ? file_->descriptor() : -1; }

QString PictureSource::path() const { return file_ ? file_->path() : QString(); }

std::optional<LocalFileError> PictureSource::changed() const { return file_ ? file_->changed() : std::nullopt; }

void PictureSource::requireUnchanged() const {
  if (file_) file_->requireUnchanged();
}

qint64 PictureSource::read(qint64 at, void* out, qint64 n) const {
  if (at < 0 || n <= 0 || at >= size_) return 0;
  const qint64 count = std::min(n, size_ - at);
  if (file_) return std::max<qint64>(0, file_->read(at, out, count));
  if (device_ == nullptr) {
    std::memcpy(out, bytes_.constData() + at, size_t(count));
    return count;
  }
  // Copies of the source share the device and its position, so each read seeks first; the loop
  // then gathers partial reads.
  if (!device_->seek(at)) return 0;
  qint64 done = 0;
  while (done < count) {
    const qint64 got = device_->read(static_cast<char*>(out) + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

QByteArray PictureSource::read(qint64 at, qint64 n) const {
  if (device_ == nullptr && !file_) return at >= 0 && at < size_ ? bytes_.mid(at, n) : QByteArray();
  QByteArray out(qsizetype(std::clamp<qint64>(std::min(n, size_ - at), 0, size_)), Qt::Uninitialized);
  out.truncate(qsizetype(read(at, out.data(), out.size())));
  return out;
}

const uchar* PictureSource::memory() const {
  return device_ != nullptr || file_ ? nullptr : reinterpret_cast<const uchar*>(bytes_.constData());
}

QByteArray PictureSource::whole() const { return device_ != nullptr || file_ ? read(0, size_) : bytes_; }

PictureWindow::PictureWindow(const PictureSource& source)
    : source_(source), memory_(source.memory()), end_(source.size()) {}

bool PictureWindow::load(qint64 at, qint64 n) {
  // Near the end the window shrinks to what remains, since asking for more would look like a cut
  // file: at 90000 of 100000 it asks for 10000 bytes.
  window_.resize(qsizetype(std::max(n, std::min(kWindowBytes, end_ - at))));
  start_ = at;
  held_ = std::max<qint64>(0, source_.read(at, window_.data(), window_.size()));
  if (held_ < window_.size()) {
    failed_ = true;
    end_ = at + held_;
  }
  return held_ >= n;
}

const uchar* PictureWindow::span(qint64 at, qint64 n) {
  if (at < 0 || n < 0 || at > end_ || n > end_ - at) return nullptr;
  if (memory_ != nullptr) return memory_ + at;
  if ((at < start_ || at + n > start_ + held_) && !load(at, n)) return nullptr;
  return reinterpret_cast<const uchar*>(window_.constData()) + (at - start_);
}

const uchar* PictureWindow::some(qint64 at, qint64 n, qint64* count) {
  *count = 0;
  if (at < 0 || at >= end_ || n <= 0) return nullptr;
  const qint64 want = std::min(n, end_ - at);
  if (memory_ != nullptr) {
    *count = want;
    return memory_ + at;
  }
  // Only the byte at `at` must be held, so the window's tail is used up before a reload: with
  // 65536 bytes held from 0, asking for 4096 at 65000 gives 536.
  if ((at < start_ || at >= start_ + held_) && !load(at, 1)) return nullptr;
  *count = std::min(want, start_ + held_ - at);
  return reinterpret_cast<const uchar*>(window_.constData()) + (at - start_);
}

}  // namespace core::file
