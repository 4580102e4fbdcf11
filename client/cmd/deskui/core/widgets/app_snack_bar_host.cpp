#include "core/widgets/app_snack_bar_host.h"

#include "core/theme/reduced_motion.h"
#include "core/theme/text_role_of.h"
#include "core/widgets/accessible_role_of.h"
#include "core/widgets/responsive_dialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace core::widgets {

namespace {

// How far a bar rises while it comes in.
constexpr int kRise = 12;
// A dialog has no status bar to keep clear of.
constexpr int kDialogBottom = 16;
// Between a bar and what it stands clear of.
constexpr int kClearGap = 8;
// The narrowest a bar gets to fit beside what it stands clear of, and its smallest side margin.
constexpr int kMinWidth = 320;
constexpr int kSideMin = 16;
constexpr const char* kKeptClear = "deskuiSnackBarsKeepClear";
// The smaller side from which a graphic is a picture the page shows rather than an icon.
constexpr int kPictureSide = 80;
constexpr const char* kCrowded = "deskuiSnackBarCrowded";

// Places the bar of the window again whenever a widget kept clear of bars shows, hides, moves or
// changes size.
class ClearanceWatch final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        // Once the change is done: a widget that hides still counts as shown while told so.
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
          if (AppSnackBarHost* host = AppSnackBarHost::of(widget->window())) {
            QMetaObject::invokeMethod(host, &AppSnackBarHost::replaceCurrent, Qt::QueuedConnection);
          }
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
};

// A filled button is a page's or dialog's main action by the design system's rule: kept clear of
// without being marked, so that a page that forgot to mark it still keeps it in reach.
bool snackMainButton(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) != nullptr &&
         widget->property("variant").toString() == QLatin1String("filled");
}

// Every enabled control stays in reach under a bar: a button, a field, a choice, a slider, and
// whatever else the keyboard reaches (a tile, a small editor). A scroll bar is the page's own, and
// a large area (an editor, a list) no bar could keep clear of without leaving the content.
bool snackEnabledControl(const QWidget* widget, const QWidget* surface) {
  if (!widget->isEnabled() || qobject_cast<const QScrollBar*>(widget) != nullptr) return false;
  const bool control = (widget->focusPolicy() & Qt::TabFocus) != 0 || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
                       qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
                       qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
                       qobject_cast<const QAbstractSlider*>(widget) != nullptr;
  return control && widget->width() * widget->height() * 8 < surface->width() * surface->height();
}

// The control in use stays in view too, unless it is a large area (an editor, a list) that no
// bar could keep clear of without leaving the content.
bool snackControlInUse(const QWidget* widget, const QWidget* surface) {
  return widget == QApplication::focusWidget() && widget != surface &&
         widget->width() * widget->height() * 8 < surface->width() * surface->height();
}

// What a person looks at stays in sight as a control does: a picture the page previews (a widget
// read as a graphic, a label that shows a picture; one as large as half the surface is the page
// itself, which no bar could keep clear of) and a heading (a headline or title).
bool snackPreview(const QWidget* widget, const QWidget* surface) {
  if (widget->width() * widget->height() * 2 >= surface->width() * surface->height()) return false;
  // A picture, not an icon or an emblem beside a text.
  if (std::min(widget->width(), widget->height()) < kPictureSide) return false;
  if (core::widgets::accessibleRoleSet(widget) == QAccessible::Graphic) return true;
  const auto* label = qobject_cast<const QLabel*>(widget);
  return label != nullptr && !label->pixmap().isNull();
}

bool snackHeading(const QWidget* widget) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  if (label == nullptr || label->text().trimmed().isEmpty()) return false;
  if (core::widgets::accessibleRoleSet(widget) == QAccessible::Heading) return true;
  using core::theme::TextRole;
  const auto role = core::theme::textRoleOf(label);
  return role && (*role == TextRole::headlineSmall || *role == TextRole::titleLarge || *role == TextRole::titleMedium);
}

// How much a bar keeps clear of, from all it can to what it always does: on a crowded page a control
// or a heading is covered before a preview, and the rest of a part the page keeps in reach (a
// settings panel, marked whole) before the picture it edits.
enum class Clearance { everything, inSight, pictures, essentials };

// Each widget the bar stands clear of, with the part of it on screen.
QList<std::pair<const QWidget*, QRect>> standClearOf(const QWidget* surface, const QWidget* bar, Clearance clearance) {
  QList<std::pair<const QWidget*, QRect>> out;
  for (const QWidget* widget : surface->findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->window() != surface->window()) continue;
    const bool kept = (clearance != Clearance::pictures && widget->property(kKeptClear).toBool()) || snackMainButton(widget) ||
                      snackControlInUse(widget, surface) || (clearance != Clearance::essentials && snackPreview(widget, surface)) ||
                      (clearance == Clearance::everything && (snackEnabledControl(widget, surface) || snackHeading(widget)));
    if (!kept) continue;
    if (bar != nullptr && (widget == bar || bar->isAncestorOf(widget))) continue;
    // Only what is on screen: a banner scrolled out of view holds no place.
    if (const QRect shown = snackBarShownPart(widget, surface); !shown.isEmpty()) out.append({widget, shown});
  }
  return out;
}

// The parts of surface that a bar stands clear of, in its coordinates.
QList<QRect> keptClearIn(const QWidget* surface, const QWidget* bar, Clearance clearance) {
  QList<QRect> out;
  for (const auto& [widget, shown] : standClearOf(surface, bar, clearance)) out.append(shown);
  return out;
}

// The free stretches of [from, to) beside the rects that reach into the rows [top, bottom].
QList<std::pair<int, int>> snackFreeSpans(const QList<QRect>& blocked, int top, int bottom, int from, int to) {
  QList<std::pair<int, int>> taken;
  for (const QRect& r : blocked) {
    if (r.bottom() + kClearGap >= top && r.top() - kClearGap <= bottom) {
      taken.append({r.left() - kClearGap, r.right() + 1 + kClearGap});
    }
  }
  std::sort(taken.begin(), taken.end());
  QList<std::pair<int, int>> free;
  int at = from;
  for (const auto& [left, right] : taken) {
    if (left > at) free.append({at, std::min(left, to)});
    at = std::max(at, right);
    if (at >= to) break;
  }
  if (at < to) free.append({at, to});
  free.removeIf([](const std::pair<int, int>& s) { return s.second <= s.first; });
  return free;
}

QPointer<AppSnackBarHost>& appHost() {
  static QPointer<AppSnackBarHost> host;
  return host;
}

}  // namespace

AppSnackBarHost::AppSnackBarHost(QWidget* window) : QObject(window), window_(window), shownOn_(window) {
  setObjectName(QStringLiteral("app_snack_bar_host"));
  if (window_) {
    window_->installEventFilter(this);
  }
}

AppSnackBarHost::~AppSnackBarHost() = default;

AppSnackBarHost* AppSnackBarHost::attach(QWidget* window) {
  if (window == nullptr) {
    return nullptr;
  }
  auto* host = window->findChild<AppSnackBarHost*>(QString(), Qt::FindDirectChildrenOnly);
  if (host == nullptr) {
    host = new AppSnackBarHost(window);
  }
  appHost() = host;
  return host;
}

AppSnackBarHost* AppSnackBarHost::app() {
  return appHost();
}

AppSnackBarHost* AppSnackBarHost::of(const QWidget* window) {
  return window != nullptr ? window->findChild<AppSnackBarHost*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void AppSnackBarHost::replaceCurrent() {
  if (current_ && current_->isVisible()) place(current_);
}

QRect snackBarShownPart(const QWidget* widget, const QWidget* surface) {
  const auto part = [surface](const QWidget* w) {
    return w->visibleRegion().boundingRect().translated(w->mapTo(surface, QPoint(0, 0)));
  };
  QRect shown = part(widget);
  // Qt leaves out of a widget's visible region what its opaque children cover: a marked panel that
  // a scroll area fills would hold only its margins. What it shows of its children is its own.
  for (const QWidget* child : widget->findChildren<QWidget*>()) {
    if (child->isVisible() && !child->isWindow()) shown |= part(child);
  }
  return shown;
}

bool snackBarCrowded(const QWidget* bar) { return bar != nullptr && bar->property(kCrowded).toInt() > 0; }

QList<const QWidget*> snackBarKeepsClearOf(const QWidget* surface, const QWidget* bar) {
  const auto reached = static_cast<Clearance>(bar != nullptr ? bar->property(kCrowded).toInt() : 0);
  // A bar that had to give up a preview still owes it: that is a page to lay out anew.
  QList<const QWidget*> out;
  for (const auto& [widget, shown] : standClearOf(surface, bar, reached == Clearance::essentials ? Clearance::inSight : reached)) {
    out.append(widget);
  }
  return out;
}

void keepSnackBarsClearOf(QWidget* widget) {
  if (widget == nullptr || widget->property(kKeptClear).toBool()) return;
  widget->setProperty(kKeptClear, true);
  static auto* watch = new ClearanceWatch(QCoreApplication::instance());
  widget->installEventFilter(watch);
}

void AppSnackBarHost::setContentLeftInset(double inset) {
  leftInset_ = inset;
  if (current_) {
    place(current_);
  }
}

QMargins AppSnackBarHost::margin() const {
  return AppSnackBar::marginForContext(window_, leftInset_);
}

QWidget* AppSnackBarHost::surface() const {
  QWidget* modal = QApplication::activeModalWidget();
  // A native dialog has no widget on screen to show a bar in.
  if (modal != nullptr && modal != window_ && modal->isVisible() && !modal->testAttribute(Qt::WA_DontShowOnScreen)) {
    return modal;
  }
  return window_;
}

bool AppSnackBarHost::onScreen() const {
  return shownOn_ && shownOn_->isVisible() && !shownOn_->window()->isMinimized();
}

int AppSnackBarHost::queuedCount() const {
  int n = 0;
  for (const auto& bar : queue_) {
    n += bar ? 1 : 0;
  }
  return n;
}

void AppSnackBarHost::enqueue(AppSnackBar* bar) {
  if (bar == nullptr) {
    return;
  }
  if (!window_) {
    bar->deleteLater();
    return;
  }
  bar->setManaged(true);
  bar->setParent(window_);
  bar->hide();
  QPointer<AppSnackBar> guard(bar);
  connect(bar, &AppSnackBar::dismissRequested, this, [this, guard] {
    if (!guard) {
      return;
    }
    if (guard == current_) {
      hideCurrent();
    } else {
      queue_.removeAll(guard);
      guard->deleteLater();
    }
  });
  // A bar deleted by someone else must not hold up the queue.
  connect(bar, &QObject::destroyed, this, [this] {
    QMetaObject::invokeMethod(this, [this] {
      if (!current_ && queuedCount() > 0) {
        showNext();
      }
    }, Qt::QueuedConnection);
  });
  queue_.append(guard);
  if (!current_) {
    showNext();
  }
}

void AppSnackBarHost::showNext() {
  tween_.stop();
  timeout_.cancel();
  leaving_ = false;
  current_ = nullptr;
  while (!queue_.isEmpty() && !current_) {
    current_ = queue_.takeFirst();
  }
  if (!current_ || !window_) {
    current_ = nullptr;
    emit currentChanged(nullptr);
    return;
  }
  AppSnackBar* bar = current_;
  moveTo(bar, surface());
  emit currentChanged(bar);
  if (core::theme::reducedMotion() || !shownOn_->isVisible()) {
    setOpacity(bar, 1);
    startTimeout();
    return;
  }
  QPointer<AppSnackBar> guard(bar);
  tween_.start(kTransition, [this, guard](double t) {
    if (!guard) {
      return;
    }
    setOpacity(guard, t);
    place(guard);
    guard->move(guard->x(), guard->y() + static_cast<int>(std::lround((1 - t) * kRise)));
  }, [this] { startTimeout(); });
}

void AppSnackBarHost::moveTo(AppSnackBar* bar, QWidget* on) {
  if (shownOn_ && shownOn_ != window_ && shownOn_ != on) {
    shownOn_->removeEventFilter(this);
  }
  shownOn_ = on;
  if (on != window_) {
    on->installEventFilter(this);
  }
  if (bar->parentWidget() != on) {
    bar->setParent(on);
  }
  place(bar);
  bar->show();
  bar->raise();
}

void AppSnackBarHost::followSurface() {
  if (!current_ || !window_) {
    return;
  }
  QWidget* next = surface();
  if (next != shownOn_) {
    moveTo(current_, next);
    timeout_.cancel();
    if (!leaving_) {
      // Moved while coming in: it stands where it is now, and its time starts there.
      tween_.stop();
      setOpacity(current_, 1);
    }
  }
  if (!onScreen()) {
    timeout_.cancel();
  } else if (!tween_.isRunning()) {
    startTimeout();
  }
}

void AppSnackBarHost::startTimeout() {
  if (!current_ || leaving_) {
    return;
  }
  // Counted only while the bar can be seen; it starts in full once it can.
  if (!onScreen() || timeout_.isActive()) {
    return;
  }
  if (const auto t = current_->timeout()) {
    timeout_ = core::async::clock().schedule(*t, std::nullopt, [this] { hideCurrent(); });
  }
}

void AppSnackBarHost::hideCurrent() {
  if (!current_ || leaving_) {
    return;
  }
  timeout_.cancel();
  tween_.stop();
  leaving_ = true;
  AppSnackBar* bar = current_;
  if (core::theme::reducedMotion() || !window_ || !onScreen() || !bar->isVisible()) {
    finishLeaving();
    return;
  }
  // A bar that is still coming in leaves from where it is.
  const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
  const double from = effect ? effect->opacity() : 1.0;
  place(bar);
  QPointer<AppSnackBar> guard(bar);
  tween_.start(core::async::Duration(static_cast<long>(std::lround(kTransition.count() * from))),
               [this, guard, from](double t) {
                 if (guard) {
                   setOpacity(guard, from * (1 - t));
                 }
               },
               [this] { finishLeaving(); });
}

void AppSnackBarHost::removeCurrent() {
  if (!current_) {
    return;
  }
  finishLeaving();
}

void AppSnackBarHost::clear() {
  for (const auto& bar : queue_) {
    if (bar) {
      bar->deleteLater();
    }
  }
  queue_.clear();
  removeCurrent();
}

void AppSnackBarHost::finishLeaving() {
  tween_.stop();
  timeout_.cancel();
  QPointer<AppSnackBar> bar = current_;
  current_ = nullptr;
  leaving_ = false;
  if (bar) {
    bar->hide();
    emit bar->dismissed();
    bar->deleteLater();
  }
  showNext();
}

void AppSnackBarHost::show(const core::feedback::FeedbackSnack& snack) {
  if (!window_) {
    return;  // nowhere to show it; not kept for later
  }
  SnackBarOptions options;
  options.title = snack.title.value_or(QString());
  if (snack.actionLabel && snack.onAction && *snack.onAction) {
    options.action = SnackBarAction{*snack.actionLabel, [callback = snack.onAction] { (*callback)(); }};
  }
  options.diagnosticId = snack.diagnosticId.value_or(QString());
  options.guidanceLines = snack.guidanceLines;
  using core::feedback::AppFeedbackSeverity;
  AppSnackBar* bar = nullptr;
  switch (snack.severity) {
    case AppFeedbackSeverity::success: bar = AppSnackBar::success(window_, snack.message, options); break;
    case AppFeedbackSeverity::info: bar = AppSnackBar::info(window_, snack.message, options); break;
    case AppFeedbackSeverity::warning: bar = AppSnackBar::warning(window_, snack.message, options); break;
    case AppFeedbackSeverity::error: bar = AppSnackBar::error(window_, snack.message, options); break;
  }
  enqueue(bar);
}

void AppSnackBarHost::place(AppSnackBar* bar) {
  if (bar == nullptr || !window_) {
    return;
  }
  QWidget* on = bar->parentWidget() != nullptr ? bar->parentWidget() : window_.data();
  if (!bar->hasOwnMargin()) {
    // A dialog that covers the window (with its scrim) keeps the bar where the window has it.
    if (on == window_ || qobject_cast<ResponsiveDialog*>(on) != nullptr) {
      bar->setMargin(margin());
    } else {
      QMargins inDialog = AppSnackBar::marginForContext(on, 0);
      inDialog.setBottom(kDialogBottom);
      bar->setMargin(inDialog);
    }
  }
  bar->placeIn(on);
  standClear(bar);
}

QRect snackBarClearPlace(const QRect& placed, const QList<QRect>& blocked, int left, int right, int minWidth,
                         const std::function<int(int)>& heightFor) {
  const auto covers = [&blocked](const QRect& at) {
    return std::any_of(blocked.cbegin(), blocked.cend(), [&at](const QRect& r) { return r.intersects(at); });
  };
  if (!covers(placed)) return placed;
  std::optional<QRect> best;
  long bestCost = 0;
  const auto consider = [&](int bottom, int width, int from, int to) {
    const int height = width == placed.width() ? placed.height() : heightFor(width);
    const int x = std::clamp(placed.left() + (placed.width() - width) / 2, from, to - width);
    const QRect at(x, bottom - height + 1, width, height);
    if (at.top() < 0 || covers(at)) return;
    // Rising over the content costs more than a step aside; a narrower bar costs a little.
    const long cost = 3L * (placed.bottom() - bottom) + std::abs(2 * x + width - 2 * placed.left() - placed.width()) / 2 +
                      (placed.width() - width);
    if (!best || cost < bestCost) {
      best = at;
      bestCost = cost;
    }
  };
  // Where it may stand: its own row, or just above one it would cover; never lower.
  QList<int> bottoms{placed.bottom()};
  for (const QRect& r : blocked) {
    const int bottom = r.top() - kClearGap - 1;
    if (bottom < placed.bottom()) bottoms.append(bottom);
  }
  for (const int bottom : bottoms) {
    // The rows a bar of its height would take; a narrower one is taller, so its room is checked again.
    const int top = bottom - placed.height() + 1;
    for (const auto& [from, to] : snackFreeSpans(blocked, top, bottom, left, right)) {
      const int width = std::min(placed.width(), to - from);
      if (width >= std::min(minWidth, placed.width())) consider(bottom, width, from, to);
    }
  }
  if (best) return *best;
  // Nowhere free: above the lowest one it covers, as high as it must, but on the surface.
  QRect shown = placed;
  QList<QRect> sorted = blocked;
  std::sort(sorted.begin(), sorted.end(), [](const QRect& a, const QRect& b) { return a.top() > b.top(); });
  for (const QRect& r : sorted) {
    if (r.intersects(shown)) shown.moveBottom(r.top() - kClearGap);
  }
  if (shown.top() < 0) shown.moveTop(0);
  return shown;
}

void AppSnackBarHost::standClear(AppSnackBar* bar) {
  QWidget* surface = bar->parentWidget();
  if (surface == nullptr) return;
  const QRect placed = bar->geometry();
  // Sideways it may step within the content beside the sidebar, down to the smallest side margin.
  const bool overWindow = surface == window_ || qobject_cast<ResponsiveDialog*>(surface) != nullptr;
  const int inset = overWindow ? static_cast<int>(std::lround(leftInset_)) : 0;
  const int left = std::min(placed.left(), inset + kSideMin);
  const int right = std::max(placed.right() + 1, surface->width() - kSideMin);
  const auto heightFor = [bar](int width) {
    return bar->layout() != nullptr && bar->layout()->hasHeightForWidth() ? bar->layout()->totalHeightForWidth(width)
                                                                           : bar->sizeHint().height();
  };
  Clearance reached = Clearance::everything;
  const auto covers = [](const QList<QRect>& kept, const QRect& at) {
    return std::any_of(kept.cbegin(), kept.cend(), [&at](const QRect& r) { return r.intersects(at); });
  };
  const QList<QRect> everything = keptClearIn(surface, bar, Clearance::everything);
  QRect shown = snackBarClearPlace(placed, everything, left, right, kMinWidth, heightFor);
  const bool crowded = covers(everything, shown);
  // A page with no room clear of every control and heading: the bar still keeps clear of a preview,
  // what the page marked, its main action and the control in use; with no room for that, of all
  // but the marks; with none for that either, of the last three, as it always could.
  if (crowded) {
    for (const Clearance next : {Clearance::inSight, Clearance::pictures, Clearance::essentials}) {
      reached = next;
      const QList<QRect> kept = keptClearIn(surface, bar, next);
      shown = snackBarClearPlace(placed, kept, left, right, kMinWidth, heightFor);
      if (!covers(kept, shown)) break;
    }
  }
  bar->setProperty(kCrowded, static_cast<int>(reached));
  if (shown == placed) return;
  if (shown.width() != placed.width()) bar->setFixedWidth(shown.width());
  bar->setGeometry(shown);
}

void AppSnackBarHost::setOpacity(AppSnackBar* bar, double opacity) {
  if (opacity >= 1.0) {
    bar->setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
  if (effect == nullptr) {
    effect = new QGraphicsOpacityEffect(bar);
    bar->setGraphicsEffect(effect);
  }
  effect->setOpacity(std::max(0.0, opacity));
}

bool AppSnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (!current_ || (watched != window_ && watched != shownOn_)) {
    return QObject::eventFilter(watched, event);
  }
  const auto follow = [this] { QMetaObject::invokeMethod(this, [this] { followSurface(); }, Qt::QueuedConnection); };
  switch (event->type()) {
    case QEvent::Resize:
      // While coming in, the next frame re-applies the rise on top of the new place.
      if (watched == shownOn_) {
        place(current_);
      }
      break;
    case QEvent::Hide:
      timeout_.cancel();
      if (watched == shownOn_ && watched != window_) {
        // Off the closing dialog at once: it may be deleted with it.
        moveTo(current_, window_);
      }
      follow();
      break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
      follow();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace core::widgets
