/*
 * Decides by a lock file whether this process is the first on its folder, and lets later ones
 * reach the first over a Unix socket. The lock alone settles who is first; the socket carries one
 * short request and one short answer. The holder listens through a notifier on the Qt loop, so it
 * answers while that loop runs, whereas the asking side blocks until an answer or the time-out.
 */
#include "core/startup/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace core::startup {
namespace {

constexpr char kActivate[] = "activate\n";
constexpr char kAnswer[] = "ok\n";

// False for a path that would fill sun_path: one byte stays free for the ending zero, which the
// memset supplies. With 108 bytes, as on Linux, the longest path is 107.
bool toAddress(const QString& path, sockaddr_un& address) {
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= qsizetype(sizeof(address.sun_path))) {
    return false;
  }
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  return true;
}

int localSocket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return fd;
}

// Waits for the descriptor to become readable (or writable); false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int result = 0;
  do {
    result = ::poll(&entry, 1, timeoutMs);
  } while (result < 0 && errno == EINTR);
  // A hang-up or error reported without the awaited event counts as failure.
  return result > 0 && (entry.revents & events) != 0;
}

}  // namespace

QString SingleInstance::nameFor(const QString& dataDirectory) {
  // cleanPath drops a trailing slash, so "/data" and "/data/" give the same name. 16 hex digits
  // keep 64 bits of the digest.
  const QByteArray digest =
      QCryptographicHash::hash(QDir::cleanPath(dataDirectory).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("corvane-") + QString::fromLatin1(digest);
}

SingleInstance::SingleInstance(QString folder, const QString& key, QObject* parent)
    : QObject(parent),
      lockPath_(QDir(folder).filePath(key + QStringLiteral(".lock"))),
      socketPath_(QDir(folder).filePath(key + QStringLiteral(".sock"))) {
  // Socket addresses are short (about 100 bytes); a deep folder has its socket in the temporary one.
  if (QFile::encodeName(socketPath_).size() >= 100) {
    // The name digests the whole original path, key included, so two deep folders stay apart in
    // the shared temporary one. The lock stays in its own folder.
    socketPath_ = QDir(QDir::tempPath()).filePath(nameFor(socketPath_) + QStringLiteral(".sock"));
  }
}

SingleInstance::~SingleInstance() {
  // A process that never listened leaves the socket file alone, as it belongs to the first.
  if (listener_ >= 0) {
    ::close(listener_);
    ::unlink(QFile::encodeName(socketPath_).constData());
  }
}

SingleInstance::Outcome SingleInstance::acquire(int answerTimeoutMs) {
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // stale only when its process is gone, however old
  if (lock_->tryLock(0)) {
    // The outcome does not depend on listening: without a socket this process still holds the
    // lock, and a later one gets otherNotAnswering.
    listen();
    return Outcome::first;
  }
  if (lock_->error() != QLockFile::LockFailedError) {
    // The lock cannot be taken at all (no temporary folder): nobody can be told apart, so run.
    lock_.reset();
    return Outcome::first;
  }
  lock_.reset();
  return askTheFirst(answerTimeoutMs) ? Outcome::handedOver : Outcome::otherNotAnswering;
}

// Call with the lock held, since it removes whatever lies at the socket path. The removal has to
// come before bind, which fails on an existing file.
bool SingleInstance::listen() {
  sockaddr_un address{};
  if (!toAddress(socketPath_, address)) {
    return false;
  }
  // Left over by a first App that ended without cleaning up; the lock says it is gone.
  ::unlink(address.sun_path);
  listener_ = localSocket();
  if (listener_ < 0) {
    return false;
  }
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0) {
    ::close(listener_);
    // Back to -1, so that the destructor neither closes the descriptor again nor unlinks the path.
    listener_ = -1;
    return false;
  }
  notifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptOne);
  return true;
}

// Runs on the Qt loop, so a silent peer holds that loop for up to 500 ms. One connection is taken
// per notification; another still queued keeps the listener readable and triggers the next.
void SingleInstance::acceptOne() {
  const int peer = ::accept(listener_, nullptr, nullptr);
  if (peer < 0) {
    return;
  }
  char buffer[16] = {};
  bool asked = false;
  if (waitFor(peer, POLLIN, 500)) {
    const ssize_t n = ::read(peer, buffer, sizeof buffer - 1);
    asked = n > 0 && std::strncmp(buffer, kActivate, std::strlen(kActivate)) == 0;
  }
  if (asked) {
    (void)!::write(peer, kAnswer, std::strlen(kAnswer));
  }
  ::close(peer);
  // Emitted after the answer is sent and the peer closed, so slow slots do not keep the other
  // process waiting.
  if (asked) {
    emit activationRequested();
  }
}

// A failed connect returns false at once; the time-out covers the wait for the answer.
bool SingleInstance::askTheFirst(int timeoutMs) const {
  sockaddr_un address{};
  if (!toAddress(socketPath_, address)) {
    return false;
  }
  const int fd = localSocket();
  if (fd < 0) {
    return false;
  }
  bool answered = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::write(fd, kActivate, std::strlen(kActivate)) == ssize_t(std::strlen(kActivate)) &&
      waitFor(fd, POLLIN, timeoutMs)) {
    char buffer[8] = {};
    answered = ::read(fd, buffer, sizeof buffer - 1) > 0 && std::strncmp(buffer, kAnswer, std::strlen(kAnswer)) == 0;
  }
  ::close(fd);
  return answered;
}

}  // namespace core::startup
