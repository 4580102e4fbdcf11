#pragma once

#include <QEvent>

#include <mutex>
#include <type_traits>
#include <utility>

class QObject;

namespace core::connection::detail {

// The bridge from gRPC's threads to the Qt thread. Work posted from any thread runs on the Qt
// thread in posting order and is destroyed there, after it ran, with everything it holds (call
// state, and with it possibly the last reference to a channel). Work posted once the application
// object is gone never runs.
//
// Each piece of work travels inside its own event, which Qt deletes on the receiving thread. A
// queued functor call would not do: the posting thread keeps a reference to the functor until
// the post returns, so when the Qt thread has already run it, the posting thread destroys it, and
// a channel released there is destroyed inside a gRPC callback, on one of the very threads its
// destruction stops and joins.
class LoopRelay final {
 public:
  // Must run on the Qt thread before the first post (every call start does it).
  static void ensure();

  template <class Work>
  static void post(Work&& work) {
    auto* job = new Job<std::decay_t<Work>>(std::forward<Work>(work));
    const std::lock_guard lock(mutex());
    // When the program is ending the work is neither run nor released: releasing it here could
    // release a channel on one of the threads that its destruction joins.
    deliver(job);
  }

  class JobBase : public QEvent {
   public:
    JobBase() : QEvent(eventType()) {}
    virtual void run() = 0;
    [[nodiscard]] static QEvent::Type eventType();
  };

 private:
  template <class Work>
  class Job final : public JobBase {
   public:
    explicit Job(Work work) : work_(std::move(work)) {}
    void run() override { work_(); }

   private:
    Work work_;
  };

  // Hands the event to the Qt thread; once the target is gone it is kept to the end of the process.
  static void deliver(JobBase* job);
  static std::mutex& mutex();
  static QObject*& targetSlot();
};

}  // namespace core::connection::detail
