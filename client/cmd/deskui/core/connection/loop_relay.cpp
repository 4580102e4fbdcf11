#include "core/connection/loop_relay.h"

#include <QCoreApplication>
#include <QThread>

namespace core::connection::detail {

std::mutex& LoopRelay::mutex() {
  static std::mutex instance;
  return instance;
}

QObject*& LoopRelay::targetSlot() {
  static QObject* target = nullptr;
  return target;
}

void LoopRelay::ensure() {
  auto* app = QCoreApplication::instance();
  Q_ASSERT_X(app != nullptr && QThread::currentThread() == app->thread(), "LoopRelay",
             "calls start on the Qt thread");
  const std::lock_guard lock(mutex());
  if (targetSlot() != nullptr) {
    return;
  }
  auto* target = new QObject(app);
  // Direct: runs inside the target's destructor, before its queued work is discarded.
  QObject::connect(target, &QObject::destroyed, [] {
    const std::lock_guard inner(mutex());
    targetSlot() = nullptr;
  });
  targetSlot() = target;
}

}  // namespace core::connection::detail
