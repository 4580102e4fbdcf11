#include "core/widgets/keep_place.h"

#include "core/async/event_loop.h"
#include "core/widgets/leaving.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace core::widgets {

namespace {

bool takesFocus(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisible();
}

// The shown children: the ones going are hidden by then.
QList<QWidget*> childWidgets(const QWidget* parent) {
  QList<QWidget*> out;
  for (QObject* child : parent->children()) {
    if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow() && !w->isHidden()) out.append(w);
  }
  return out;
}

QWidget* firstControl(QWidget* host) {
  for (QWidget* w : host->findChildren<QWidget*>()) {
    if (!w->isWindow() && takesFocus(w)) return w;
  }
  return nullptr;
}

// Shows at once what a layout would show in a later turn, so that sizes and scroll ranges are
// final before the place is given back.
void showLaidOut(QWidget* host) {
  for (QWidget* w : host->findChildren<QWidget*>()) {
    if (!w->isWindow() && w->isHidden() && w->testAttribute(Qt::WA_LaidOut) &&
        !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->parentWidget()->isVisible()) {
      w->setVisible(true);
    }
  }
}

void settleLayouts() {
  for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool layoutHolds(const QLayout* layout, const QWidget* focus) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (const QWidget* w = item->widget(); w != nullptr && (w == focus || w->isAncestorOf(focus))) return true;
    if (const QLayout* inner = item->layout(); inner != nullptr && layoutHolds(inner, focus)) return true;
  }
  return false;
}

void emptyLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      announceLeaving(w);
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      emptyLayout(inner);
    }
    delete item;
  }
}

}  // namespace

KeptPlace::KeptPlace(QWidget* host, const QLayout* emptied) : host_(host) {
  if (host == nullptr) return;
  for (QWidget* p = host->parentWidget(); p != nullptr; p = p->parentWidget()) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area != nullptr && area->viewport()->isAncestorOf(host)) {
      scrolls_.append({area, area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
    }
    if (p->isWindow()) break;
  }
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || (focus != host && !host->isAncestorOf(focus))) return;
  if (emptied != nullptr && !layoutHolds(emptied, focus)) return;
  hadFocus_ = true;
  for (QWidget* w = focus; w != host; w = w->parentWidget()) {
    Step step{QString::fromLatin1(w->metaObject()->className()), w->objectName(), 0};
    for (QWidget* sibling : childWidgets(w->parentWidget())) {
      if (sibling == w) break;
      if (sibling->objectName() == step.objectName && step.className == QLatin1String(sibling->metaObject()->className())) {
        ++step.nth;
      }
    }
    focusPath_.prepend(step);
  }
  // Not moved on by the toolkit while the old controls go: that would scroll to the next one.
  focus->clearFocus();
}

KeptPlace::~KeptPlace() {
  if (host_.isNull()) return;
  showLaidOut(host_);
  settleLayouts();
  const auto give = [](const QList<Scroll>& scrolls) {
    for (const Scroll& s : scrolls) {
      if (s.area.isNull()) continue;
      s.area->horizontalScrollBar()->setValue(s.horizontal);
      s.area->verticalScrollBar()->setValue(s.vertical);
    }
  };
  give(scrolls_);
  if (hadFocus_) restoreFocus();
  give(scrolls_);  // focusing may have scrolled to the control
  // Content that settles in the next turns (an image, a late layout) may lengthen the range.
  bool short_ = false;
  for (const Scroll& s : scrolls_) {
    short_ = short_ || (s.area && (s.area->verticalScrollBar()->value() != s.vertical ||
                                   s.area->horizontalScrollBar()->value() != s.horizontal));
  }
  if (short_) core::async::afterFrame(host_, [scrolls = scrolls_, give] { give(scrolls); });
}

void KeptPlace::restoreFocus() {
  QWidget* at = host_;
  for (const Step& step : focusPath_) {
    QWidget* next = nullptr;
    int nth = 0;
    for (QWidget* child : childWidgets(at)) {
      if (child->objectName() == step.objectName && step.className == QLatin1String(child->metaObject()->className()) &&
          nth++ == step.nth) {
        next = child;
        break;
      }
    }
    if (next == nullptr) {
      at = nullptr;
      break;
    }
    at = next;
  }
  if ((at == nullptr || !takesFocus(at)) && !focusPath_.isEmpty() && !focusPath_.last().objectName.isEmpty()) {
    at = nullptr;
    for (QWidget* w : host_->findChildren<QWidget*>(focusPath_.last().objectName)) {
      if (takesFocus(w)) {
        at = w;
        break;
      }
    }
  }
  if (at == nullptr || !takesFocus(at)) at = firstControl(host_);
  if (at != nullptr) at->setFocus(Qt::OtherFocusReason);
}

void rebuildKeepingPlace(QLayout* layout, const std::function<void()>& build) {
  if (layout == nullptr) return;
  KeptPlace keep(layout->parentWidget(), layout);
  emptyLayout(layout);
  if (build) build();
}

}  // namespace core::widgets

namespace core::widgets {

namespace {

// Scrolls the areas around widget to it; while it settles for a moment (a preview that loads, a
// text that wraps anew), again whenever it moves or changes size.
class IntoView final : public QObject {
 public:
  explicit IntoView(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
    QTimer::singleShot(kSettleMs, this, [this] { deleteLater(); });
  }
  void bring() {
    if (!widget_->isVisible()) return;
    for (QWidget* at = widget_->parentWidget(); at != nullptr; at = at->parentWidget()) {
      auto* area = qobject_cast<QScrollArea*>(at);
      if (area == nullptr) continue;
      // Sizes that wrapped texts settle only now are laid out first: the whole widget comes in.
      if (QWidget* content = area->widget(); content != nullptr && content->layout() != nullptr) {
        content->layout()->activate();
      }
      area->ensureWidgetVisible(widget_, 0, 16);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
      QTimer::singleShot(0, this, [this] { bring(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr int kSettleMs = 1000;
  QWidget* widget_;
};

}  // namespace

void bringIntoView(QWidget* widget) {
  if (widget == nullptr) return;
  auto* intoView = new IntoView(widget);
  // A zero timer runs after the layout requests the change has posted.
  QTimer::singleShot(0, intoView, [intoView] { intoView->bring(); });
}

}  // namespace core::widgets
