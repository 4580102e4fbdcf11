#include "core/async/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <exception>

#include <atomic>

namespace core::async {

namespace {
std::atomic<int> pending{0};
}  // namespace

void runGuarded(const std::function<void()>& fn, const char* what) {
  try {
    fn();
  } catch (const std::exception& e) {
    qWarning("Unhandled exception in %s: %s", what, e.what());
  } catch (...) {
    qWarning("Unhandled exception in %s", what);
  }
}

void post(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  Q_ASSERT(app != nullptr);
  pending.fetch_add(1, std::memory_order_relaxed);
  QMetaObject::invokeMethod(
      app,
      [fn = std::move(fn)] {
        pending.fetch_sub(1, std::memory_order_relaxed);
        runGuarded(fn, "posted work");
      },
      Qt::QueuedConnection);
}

void post(const QObject* context, std::function<void()> fn) {
  if (context == nullptr) {
    post(std::move(fn));
    return;
  }
  QPointer<const QObject> guard(context);
  post([guard, fn = std::move(fn)] {
    if (guard) {
      fn();
    }
  });
}

int pendingPosts() { return pending.load(std::memory_order_relaxed); }

void drainEvents() {
  // Qt delivers events posted during a pass in the next pass, so loop.
  constexpr int kMaxPasses = 10000;
  int quietPasses = 0;
  for (int pass = 0; pass < kMaxPasses && quietPasses < 3; ++pass) {
    const bool hadPosts = pendingPosts() > 0;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    quietPasses = (hadPosts || pendingPosts() > 0) ? 0 : quietPasses + 1;
  }
}

}  // namespace core::async
