#include "core/widgets/leaving.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace core::widgets {

namespace {

class LeavingHook final : public QObject {
 public:
  LeavingHook(QWidget* widget, std::function<void()> hook) : QObject(widget), hook_(std::move(hook)) {}
  void run() const {
    if (hook_) hook_();
  }

 private:
  std::function<void()> hook_;
};

int depthOf(const QObject* object) {
  int depth = 0;
  for (const QObject* at = object; at != nullptr; at = at->parent()) ++depth;
  return depth;
}

}  // namespace

void whenLeaving(QWidget* widget, std::function<void()> hook) {
  if (widget != nullptr && hook) new LeavingHook(widget, std::move(hook));
}

void announceLeaving(QWidget* widget) {
  if (widget == nullptr) return;
  QList<QPointer<LeavingHook>> hooks;
  // By its C++ type: the hook has no meta-object of its own for findChildren to tell it by.
  for (QObject* child : widget->findChildren<QObject*>()) {
    if (auto* hook = dynamic_cast<LeavingHook*>(child)) hooks.append(hook);
  }
  // The deepest first: a panel hands its change to the tile that holds it before the tile hands on.
  std::stable_sort(hooks.begin(), hooks.end(),
                   [](const QPointer<LeavingHook>& a, const QPointer<LeavingHook>& b) { return depthOf(a) > depthOf(b); });
  for (const auto& hook : hooks) {
    if (hook) hook->run();
  }
}

}  // namespace core::widgets
