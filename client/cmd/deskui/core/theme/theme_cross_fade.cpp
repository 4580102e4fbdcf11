/*
 * Softens a theme change by laying a picture of the old look over each suitable window and fading
 * it out while the restyled widgets show through. Covering grabs the window first, then drops any
 * earlier layer and adds the new one; the caller restyles afterwards. The layer is a child widget
 * that runs its own tween and watches its window, removing itself at the end or when the window
 * changes size or state. No list of layers is kept: lookups search the window's children.
 */
#include "core/theme/theme_cross_fade.h"

#include "core/theme/motion_tween.h"
#include "core/theme/reduced_motion.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace core::theme {

namespace {

class CrossFadeOverlay final : public QWidget {
 public:
  CrossFadeOverlay(QWidget* window, QPixmap snapshot) : QWidget(window), snapshot_(std::move(snapshot)) {
    setObjectName(QString::fromLatin1(ThemeCrossFade::kOverlayName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    // A child added to a window that is already visible stays hidden until shown, and raising it
    // puts it above its siblings.
    show();
    raise();
    // The guarded pointer turns null once the overlay is destroyed, so a late completion does
    // nothing.
    QPointer<CrossFadeOverlay> self(this);
    tween_.start(ThemeCrossFade::kDuration, [this](double t) {
      // Opacity runs against progress: 50 of 200 ms gives t = 0.25 and opacity 0.75.
      opacity_ = 1.0 - t;
      update();
    }, [self] {
      if (self) {
        self->drop();
      }
    });
  }

  [[nodiscard]] double opacity() const { return opacity_; }

  // Removes the layer now; safe to call more than once.
  void drop() {
    tween_.stop();
    opacity_ = 0;
    hide();
    // Deletion is deferred because this can run inside the overlay's own event filter or tween
    // callback. Until then, being hidden keeps overlayOf from finding it.
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget()) {
      switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Hide:
        // Maximising or going full screen also sends this event and ends the fade.
        case QEvent::WindowStateChange: drop(); break;
        default: break;
      }
    }
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(0, 0, snapshot_);
  }

 private:
  QPixmap snapshot_;
  MotionTween tween_;
  double opacity_ = 1.0;
};

CrossFadeOverlay* overlayOf(const QWidget* window) {
  for (QObject* child : window->children()) {
    // The class has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    auto* overlay = dynamic_cast<CrossFadeOverlay*>(child);
    if (overlay != nullptr && overlay->isVisible()) {
      return overlay;
    }
  }
  return nullptr;
}

bool coverable(const QWidget* window) {
  if (window == nullptr || !window->isWindow() || !window->isVisible() || window->isMinimized() ||
      window->width() <= 0 || window->height() <= 0) {
    return false;
  }
  // A translucent window's snapshot would stack its see-through parts twice.
  if (window->testAttribute(Qt::WA_TranslucentBackground)) {
    return false;
  }
  // Leaves out menus, tool tips and other popups, which have window types of their own.
  const Qt::WindowType type = window->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

bool ThemeCrossFade::cover(QWidget* window) {
  if (reducedMotion() || !coverable(window)) {
    return false;
  }
  CrossFadeOverlay* previous = overlayOf(window);
  // The grab includes a running snapshot at its current opacity: the new fade starts from
  // exactly what is on screen.
  QPixmap snapshot = window->grab();
  // Dropping it before the grab would leave it out of the picture and make the view jump. It goes
  // even when the grab came back empty.
  if (previous != nullptr) {
    previous->drop();
  }
  if (snapshot.isNull()) {
    return false;
  }
  // The window owns the overlay as its parent, so no pointer is kept here.
  new CrossFadeOverlay(window, std::move(snapshot));
  return true;
}

void ThemeCrossFade::coverWindows() {
  if (reducedMotion() || qApp == nullptr) {
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    cover(window);
  }
}

double ThemeCrossFade::overlayOpacity(const QWidget* window) {
  const CrossFadeOverlay* overlay = window ? overlayOf(window) : nullptr;
  return overlay ? overlay->opacity() : 0.0;
}

}  // namespace core::theme
