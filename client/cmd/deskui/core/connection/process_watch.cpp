#include "core/connection/process_watch.h"

#include "core/async/event_loop.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace core::connection {

ProcessWatch::ProcessWatch(qint64 pid, std::function<void()> ended) : pid_(pid), ended_(std::move(ended)) {
#ifdef SYS_pidfd_open
  fd_ = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid_), 0));
  if (fd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { end(); });
    return;
  }
  if (errno == ESRCH) {
    // Already gone: told in a later turn, as an end that comes while watched would be.
    end();
    return;
  }
#endif
  poll_ = async::periodic(kPollPeriod, [this, alive = lifetime_.token()] {
    if (alive && !runs(pid_)) end();
  });
}

ProcessWatch::~ProcessWatch() {
  lifetime_.end();
  poll_.cancel();
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool ProcessWatch::runs(qint64 pid) {
  if (pid < 1) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void ProcessWatch::end() {
  poll_.cancel();
  if (notifier_) notifier_->setEnabled(false);
  // Told in a later turn: the owner may end the watch from its callback.
  core::async::post([ended = std::exchange(ended_, nullptr), alive = lifetime_.token()] {
    if (alive && ended) ended();
  });
}

}  // namespace core::connection
