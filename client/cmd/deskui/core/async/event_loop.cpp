#include "core/async/event_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <exception>

#include <atomic>
#include <mutex>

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

namespace {

// Posted work travels inside its own event, so that it is destroyed on the Qt thread after it ran.
// A queued functor call would let a posting thread destroy the work (and whatever it holds) when
// the Qt thread ran it before the post returned.
class PostedWork final : public QEvent {
 public:
  explicit PostedWork(std::function<void()> fn) : QEvent(type()), fn_(std::move(fn)) {}
  static QEvent::Type type() {
    static const auto value = static_cast<QEvent::Type>(QEvent::registerEventType());
    return value;
  }
  void run() {
    pending.fetch_sub(1, std::memory_order_relaxed);
    runGuarded(fn_, "posted work");
  }

 private:
  std::function<void()> fn_;
};

class PostTarget final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == PostedWork::type()) {
      static_cast<PostedWork*>(event)->run();
      return true;
    }
    return QObject::event(event);
  }
};

QObject* postTarget(QCoreApplication* app) {
  static QPointer<QObject> target;
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  if (target.isNull()) {
    auto* created = new PostTarget;
    created->moveToThread(app->thread());
    QObject::connect(app, &QObject::destroyed, created, [created] { delete created; }, Qt::DirectConnection);
    target = created;
  }
  return target.data();
}

}  // namespace

void post(std::function<void()> fn) {
  auto* app = QCoreApplication::instance();
  Q_ASSERT(app != nullptr);
  pending.fetch_add(1, std::memory_order_relaxed);
  QCoreApplication::postEvent(postTarget(app), new PostedWork(std::move(fn)));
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
