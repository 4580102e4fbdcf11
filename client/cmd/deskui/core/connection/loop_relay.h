#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <type_traits>

namespace core::connection::detail {

// The bridge from gRPC's threads to the Qt thread. Work posted from any thread runs on the Qt
// thread in posting order; work posted once the application object is gone never runs.
class LoopRelay final {
 public:
  // Must run on the Qt thread before the first post (every call start does it).
  static void ensure();

  template <class Work>
  static void post(Work&& work) {
    const std::lock_guard lock(mutex());
    if (QObject* target = targetSlot()) {
      QMetaObject::invokeMethod(target, std::forward<Work>(work), Qt::QueuedConnection);
    } else {
      // The program is ending. Releasing the work here could release a channel on one of the
      // threads that its destruction joins, so it is left to the end of the process.
      static_cast<void>(new std::decay_t<Work>(std::forward<Work>(work)));
    }
  }

 private:
  static std::mutex& mutex();
  static QObject*& targetSlot();
};

}  // namespace core::connection::detail
