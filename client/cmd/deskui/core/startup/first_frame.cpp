/*
 * Holds a piece of work back until a window has painted once, with a timer as the second route to
 * it. Both routes call one closure over a shared slot: the first to arrive empties the slot, and
 * the other finds nothing to run. An expose leads to async::afterFrame rather than straight to the
 * work, because the paint is still under way at that moment.
 */
#include "core/startup/first_frame.h"

#include "core/async/event_loop.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace core::startup {
namespace {

// Sees the window's expose events; the frame of an expose is painted while it is handled.
class ExposeWatch final : public QObject {
 public:
  ExposeWatch(QWindow* window, std::function<void()> onExposed) : QObject(window), onExposed_(std::move(onExposed)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      if (auto* window = qobject_cast<QWindow*>(watched); window != nullptr && window->isExposed()) {
        auto fire = std::move(onExposed_);
        deleteLater();
        if (fire) {
          fire();
        }
      }
    }
    return false;
  }

 private:
  std::function<void()> onExposed_;
};

}  // namespace

void afterFirstFrame(QWidget* window, std::function<void()> fn, async::Duration fallback) {
  auto pending = std::make_shared<std::function<void()>>(std::move(fn));
  QPointer<QWidget> guard(window);
  auto runOnce = [pending, guard] {
    if (!guard || !*pending) {
      return;
    }
    // Emptied before the call, so a nested event loop inside the work cannot start it again.
    auto work = std::exchange(*pending, nullptr);
    work();
  };
  window->winId();  // a native window now, so that its first expose is seen
  if (QWindow* handle = window->windowHandle(); handle != nullptr && !handle->isExposed()) {
    new ExposeWatch(handle, [guard, runOnce] { async::afterFrame(guard.data(), runOnce); });
  } else {
    async::afterFrame(window, runOnce);
  }
  // Stays scheduled when the expose comes first; runOnce then finds an empty slot.
  async::clock().schedule(fallback, std::nullopt, runOnce).detach();
}

}  // namespace core::startup
