#include "core/connection/loop_relay.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace core::connection::detail {

namespace {
// Runs the relayed work; Qt deletes each event on this object's thread once it was delivered,
// or when the object goes with events still queued.
class RelayTarget final : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* event) override {
    if (event->type() == LoopRelay::JobBase::eventType()) {
      static_cast<LoopRelay::JobBase*>(event)->run();
      return true;
    }
    return QObject::event(event);
  }
};
}  // namespace

QEvent::Type LoopRelay::JobBase::eventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

std::mutex& LoopRelay::mutex() {
  static std::mutex instance;
  return instance;
}

QObject*& LoopRelay::targetSlot() {
  static QObject* target = nullptr;
  return target;
}

void LoopRelay::deliver(JobBase* job) {
  if (QObject* target = targetSlot()) {
    QCoreApplication::postEvent(target, job);
  }
}

void LoopRelay::ensure() {
  auto* app = QCoreApplication::instance();
  Q_ASSERT_X(app != nullptr && QThread::currentThread() == app->thread(), "LoopRelay",
             "calls start on the Qt thread");
  static_cast<void>(JobBase::eventType());
  const std::lock_guard lock(mutex());
  if (targetSlot() != nullptr) {
    return;
  }
  auto* target = new RelayTarget(app);
  // Direct: runs inside the target's destructor, before its queued work is discarded.
  QObject::connect(target, &QObject::destroyed, [] {
    const std::lock_guard inner(mutex());
    targetSlot() = nullptr;
  });
  targetSlot() = target;
}

}  // namespace core::connection::detail
