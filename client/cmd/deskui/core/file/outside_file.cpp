/*
 * Opens a file by path, records the size, modification time, device and inode that the open
 * descriptor reports, and serves reads by position against that record. Failures surface as
 * LocalFileError with a cause and the path, except in the low-level read, which returns -1 and
 * leaves the throwing to its callers. A stream that runs to the recorded size ends by comparing
 * the file with the record again. Reads use pread and move no shared offset, so several readers
 * can share one object, each keeping its own position.
 */
#include "core/file/outside_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::file {

namespace {

// The cast comes before the multiplication so that it is done in 64 bits; 2 s and 5 ns give
// 2'000'000'005.
std::int64_t modifiedNsOf(const struct stat& st) {
  return std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

// What keeps a file of this kind from being read as one: a folder, or anything but a regular file.
std::optional<LocalFileError> kindProblem(const struct stat& st, const QString& path) {
  if (S_ISREG(st.st_mode)) return std::nullopt;
  const char* what = S_ISDIR(st.st_mode) ? "a folder, not a file: " : "not a regular file: ";
  return LocalFileError(LocalFailureCause::notARegularFile, path, QString::fromLatin1(what) + path);
}

LocalFileError readError(int systemError, const QString& path) {
  return LocalFileError(localFailureCause(systemError, FileAccess::read), path, QStringLiteral("cannot read ") + path);
}

}  // namespace

OutsideFile::OutsideFile(QString path, int descriptor, qint64 size, std::int64_t modifiedNs, std::uint64_t device,
                         std::uint64_t inode)
    : path_(std::move(path)), descriptor_(descriptor), size_(size), modifiedNs_(modifiedNs), device_(device), inode_(inode) {}

OutsideFile::~OutsideFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::shared_ptr<const OutsideFile> OutsideFile::open(const QString& path, qint64 maxBytes) {
  if (path.isEmpty()) throw LocalFileError(LocalFailureCause::fileNotFound, path, QStringLiteral("no file named"));
  const QByteArray name = QFile::encodeName(path);
  // The kind first, by the path: a device is not even opened (opening some has effects of its own).
  struct stat named {};
  if (::stat(name.constData(), &named) != 0) throw readError(errno, path);
  if (auto problem = kindProblem(named, path)) throw *problem;
  // The path can be swapped between the stat above and this call. O_NONBLOCK then keeps a pipe
  // without a writer from holding the open, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) throw readError(errno, path);
  // Then by what was opened: the path may name something else by now.
  struct stat opened {};
  // No object owns the descriptor until the constructor has run, so each refusal below closes it
  // before throwing.
  if (::fstat(descriptor, &opened) != 0) {
    // close may overwrite errno, so the cause is saved first.
    const int error = errno;
    ::close(descriptor);
    throw readError(error, path);
  }
  if (auto problem = kindProblem(opened, path)) {
    ::close(descriptor);
    throw *problem;
  }
  // The limit is inclusive: 5 bytes pass a maxBytes of 5 and fail one of 4.
  if (qint64(opened.st_size) > maxBytes) {
    ::close(descriptor);
    throw LocalFileError(LocalFailureCause::tooLarge, path, QStringLiteral("larger than its reader takes: ") + path);
  }
  // A file the system says is empty but that gives bytes (or a read error) is no plain file: what
  // the kernel makes up as it is read (/proc, /sys) has no size to judge.
  if (opened.st_size == 0) {
    char probe = 0;
    const ssize_t got = ::pread(descriptor, &probe, 1, 0);
    const int error = errno;
    if (got != 0) {
      ::close(descriptor);
      if (got < 0) throw readError(error, path);
      throw LocalFileError(LocalFailureCause::notARegularFile, path, QStringLiteral("a file without a size: ") + path);
    }
  }
  return std::shared_ptr<const OutsideFile>(new OutsideFile(path, descriptor, qint64(opened.st_size), modifiedNsOf(opened),
                                                            std::uint64_t(opened.st_dev), std::uint64_t(opened.st_ino)));
}

// /proc/self is resolved by whichever process opens the name, so the string works only in this
// process and while this object lives.
QString OutsideFile::descriptorPath() const { return QStringLiteral("/proc/self/fd/%1").arg(descriptor_); }

qint64 OutsideFile::read(qint64 at, void* out, qint64 n) const {
  if (at < 0 || n <= 0 || at >= size_) return 0;
  // Subtracting from size_ avoids computing at + n, which could overflow for a huge n. With size
  // 10, at 8 and n 5, count is 2.
  const qint64 count = std::min(n, size_ - at);
  qint64 done = 0;
  while (done < count) {
    const ssize_t got = ::pread(descriptor_, static_cast<char*>(out) + done, size_t(count - done), off_t(at + done));
    if (got < 0 && errno == EINTR) continue;
    // Bytes already read are returned before the error is. A caller that goes on from there meets
    // a lasting error with done at 0 and gets -1.
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

QByteArray OutsideFile::bytesAt(qint64 at, qint64 n) const {
  // The buffer is sized to what can be read: with size 10 and n 5, at 8 gives 2 bytes and at 12
  // gives min(5, -2), clamped to 0. A negative at still allocates, but read returns 0 and the
  // truncate below empties it.
  QByteArray out(qsizetype(std::clamp<qint64>(std::min(n, size_ - std::max<qint64>(at, 0)), 0, size_)), Qt::Uninitialized);
  const qint64 got = read(at, out.data(), out.size());
  if (got < 0) throw LocalFileError(LocalFailureCause::readFailed, path_, QStringLiteral("cannot read ") + path_);
  out.truncate(qsizetype(got));
  return out;
}

std::optional<LocalFileError> OutsideFile::changed() const {
  struct stat now {};
  struct stat named {};
  // fstat sees edits made in place; the stat by path sees a rename or removal, which leaves the
  // open file's contents as they were. A call that fails counts as a change.
  const bool same = ::fstat(descriptor_, &now) == 0 && qint64(now.st_size) == size_ && modifiedNsOf(now) == modifiedNs_ &&
                    ::stat(QFile::encodeName(path_).constData(), &named) == 0 && std::uint64_t(named.st_dev) == device_ &&
                    std::uint64_t(named.st_ino) == inode_;
  if (same) return std::nullopt;
  return LocalFileError(LocalFailureCause::changedDuringRead, path_, QStringLiteral("changed while it was read: ") + path_);
}

void OutsideFile::requireUnchanged() const {
  if (auto problem = changed()) throw *problem;
}

std::unique_ptr<OutsideFileReader> OutsideFileReader::open(const QString& path, qint64 maxBytes) {
  return std::make_unique<OutsideFileReader>(OutsideFile::open(path, maxBytes));
}

// n must be positive: a piece of 0 bytes is taken for the end, and before the recorded size that
// throws.
QByteArray OutsideFileReader::next(qint64 n) {
  QByteArray piece = file_->bytesAt(at_, n);
  if (piece.isEmpty()) {
    file_->requireUnchanged();
    // Unchanged yet shorter than judged: a read that gave out.
    if (at_ < file_->size()) {
      throw LocalFileError(LocalFailureCause::readFailed, file_->path(), QStringLiteral("cut short: ") + file_->path());
    }
  }
  at_ += piece.size();
  return piece;
}

void streamOutsideFile(const OutsideFile& file, qint64 pieceBytes, const std::function<bool(const char*, qint64)>& take) {
  // The buffer is no larger than the file, and stays between 1 byte and 64 MiB: a 300'000-byte
  // file asked for in 4 MiB pieces gets 300'000 bytes. An empty file skips the loop but still
  // reaches the final check.
  QByteArray piece(qsizetype(std::clamp<qint64>(std::min(pieceBytes, file.size()), 1, qint64(64) << 20)), Qt::Uninitialized);
  for (qint64 at = 0; at < file.size();) {
    const qint64 got = file.read(at, piece.data(), piece.size());
    if (got < 0) throw LocalFileError(LocalFailureCause::readFailed, file.path(), QStringLiteral("cannot read ") + file.path());
    // The file ended before its judged size: it shrank.
    if (got == 0) file.requireUnchanged();
    if (got == 0) throw LocalFileError(LocalFailureCause::readFailed, file.path(), QStringLiteral("cut short: ") + file.path());
    if (!take(piece.constData(), got)) return;
    at += got;
  }
  file.requireUnchanged();
}

QByteArray readOutsideFile(const QString& path, qint64 maxBytes) {
  const std::shared_ptr<const OutsideFile> file = OutsideFile::open(path, maxBytes);
  QByteArray bytes;
  bytes.reserve(qsizetype(file->size()));
  // The final check runs after the last append, so bytes gathered from a file that changed are
  // dropped with the exception.
  streamOutsideFile(*file, qint64(4) << 20, [&bytes](const char* data, qint64 n) {
    bytes.append(data, qsizetype(n));
    return true;
  });
  return bytes;
}

}  // namespace core::file
