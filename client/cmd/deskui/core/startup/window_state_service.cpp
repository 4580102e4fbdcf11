#include "core/startup/window_state_service.h"

#include "core/log/log.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_geometry.h"

#include <QCloseEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace core::startup {

WindowStateService& WindowStateService::instance() {
  static auto* service = new WindowStateService;  // lives as long as the process
  return *service;
}

WindowStateService::~WindowStateService() {
  if (window_) {
    window_->removeEventFilter(this);
  }
}

void WindowStateService::init(QWidget* window, persistence::PreferencesStore& store, CloseBehaviour close,
                              std::function<void()> quit) {
  if (window_) {
    window_->removeEventFilter(this);
  }
  window_ = window;
  store_ = &store;
  close_ = close;
  quit_ = std::move(quit);
  if (!window_) {
    return;
  }
  window_->installEventFilter(this);
  restorePosition();
}

void WindowStateService::restorePosition() {
  const auto saved = readSavedWindowPosition(*store_);
  if (!saved) {
    return;
  }
  const QRect wanted(saved->toPoint(), window_->frameGeometry().size());
  // Not taken as stored: a position on a screen that is gone would open the window where no one
  // can see or drag it, so it moves onto a remaining screen.
  const auto screens = availableScreenAreas();
  window_->move(reachableWindowPosition(wanted, screens, screens.value(0)));
}

bool WindowStateService::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) {
    return false;
  }
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      schedulePersist();
      break;
    case QEvent::WindowStateChange: {
      const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
      const bool wasMaximized = old.testFlag(Qt::WindowMaximized);
      const bool isMaximized = window_->isMaximized();
      if (wasMaximized != isMaximized) {
        persist();
      }
      break;
    }
    case QEvent::Close:
      persist();
      if (close_ == CloseBehaviour::hide) {
        event->ignore();
        window_->hide();
        return true;
      }
      if (quit_) {
        quit_();
      }
      break;
    default:
      break;
  }
  return false;
}

void WindowStateService::schedulePersist() {
  // Events of a burst are absorbed: the geometry is read once, 500 ms after the first.
  if (timer_.isActive()) {
    return;
  }
  QPointer<WindowStateService> self(this);
  timer_ = async::singleShot(kPersistDelay, [self] {
    if (self) {
      self->persist();
    }
  });
}

void WindowStateService::persist() {
  if (!window_ || store_ == nullptr) {
    return;
  }
  // A full-screen or maximised window keeps the normal geometry stored before it.
  if (window_->isFullScreen() || window_->isMaximized()) {
    return;
  }
  const QPoint position = window_->pos();
  const QSize size = window_->size();
  const bool written = store_->setDouble(kWindowXKey, position.x()) && store_->setDouble(kWindowYKey, position.y()) &&
                       store_->setDouble(kWindowWidthKey, size.width()) &&
                       store_->setDouble(kWindowHeightKey, size.height());
  if (!written) {
    log::debugPrint(QStringLiteral("[WindowState] Failed to persist window state: ") +
                    QStringLiteral("the preferences file could not be written"));
  }
}

}  // namespace core::startup
