#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>

namespace core::connection::detail {

// The bridge from gRPC's threads to the Qt thread. Work posted from any thread runs on the Qt
// thread in posting order; work posted once the application object is gone is dropped.
class LoopRelay final {
 public:
  // Must run on the Qt thread before the first post (every call start does it).
  static void ensure();

  template <class Work>
  static void post(Work&& work) {
    const std::lock_guard lock(mutex());
    if (QObject* target = targetSlot()) {
      QMetaObject::invokeMethod(target, std::forward<Work>(work), Qt::QueuedConnection);
    }
  }

 private:
  static std::mutex& mutex();
  static QObject*& targetSlot();
};

}  // namespace core::connection::detail
