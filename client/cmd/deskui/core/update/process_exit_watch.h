#pragma once

// Tells when a process ends that need not be our child (the node agent runs detached or as a
// system service), without polling.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace core::update {

class ProcessExitWatch final {
 public:
  // onExit runs once on the Qt thread when the process ends, in a later turn when it has already
  // ended. Where the platform gives no such notice isWatching() is false and onExit never runs.
  ProcessExitWatch(qint64 pid, std::function<void()> onExit);
  ~ProcessExitWatch();
  ProcessExitWatch(const ProcessExitWatch&) = delete;
  ProcessExitWatch& operator=(const ProcessExitWatch&) = delete;

  [[nodiscard]] qint64 pid() const { return pid_; }
  [[nodiscard]] bool isWatching() const;

 private:
  struct Notice;
  qint64 pid_;
  std::unique_ptr<Notice> notice_;
};

}  // namespace core::update
