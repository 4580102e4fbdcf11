#include "core/update/process_exit_watch.h"

#include "core/async/event_loop.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace core::update {
namespace {
constexpr int kNotWatching = -1;
constexpr int kEnded = -2;
}  // namespace

// A process descriptor turns readable when its process ends, also for a process that is not our child.
struct ProcessExitWatch::Notice final {
  int descriptor = kNotWatching;
  std::unique_ptr<QSocketNotifier> notifier;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // weakly held by a posted notice

  ~Notice() {
    notifier.reset();
    if (descriptor >= 0) {
      ::close(descriptor);
    }
  }
};

ProcessExitWatch::ProcessExitWatch(qint64 pid, std::function<void()> onExit)
    : pid_(pid), notice_(std::make_unique<Notice>()) {
  if (pid < 1) {
    return;
  }
  // The notice always runs in a turn of its own, so onExit may destroy the watch.
  std::weak_ptr<bool> alive = notice_->alive;
  auto notify = [alive, onExit = std::move(onExit)] {
    async::post([alive, onExit] {
      if (alive.lock() && onExit) {
        onExit();
      }
    });
  };
  const long descriptor = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  if (descriptor < 0) {
    if (errno == ESRCH) {
      notice_->descriptor = kEnded;
      notify();
    }
    return;
  }
  notice_->descriptor = static_cast<int>(descriptor);
  notice_->notifier = std::make_unique<QSocketNotifier>(notice_->descriptor, QSocketNotifier::Read);
  QSocketNotifier* notifier = notice_->notifier.get();
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, notify = std::move(notify)] {
    notifier->setEnabled(false);
    notify();
  });
}

ProcessExitWatch::~ProcessExitWatch() = default;

bool ProcessExitWatch::isWatching() const { return notice_->descriptor != kNotWatching; }

}  // namespace core::update
