#include "core/startup/window_state_service.h"

#include "core/log/log.h"
#include "core/async/held_saves.h"
#include "core/i18n/i18n_providers.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/blocked_close.h"
#include "core/startup/window_geometry.h"
#include "core/widgets/leaving.h"
#include "core/widgets/responsive_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace core::startup {

WindowStateService& WindowStateService::instance() {
  static auto* service = new WindowStateService;  // lives as long as the process
  return *service;
}

WindowStateService::WindowStateService() = default;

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
  blockedClose_.reset();
  if (!window_) {
    return;
  }
  window_->installEventFilter(this);
  QPointer<WindowStateService> self(this);
  blockedClose_ = std::make_unique<BlockedCloseWatch>(window_, [self] {
    if (self && self->closeRequested()) self->finish(Ending::quit);
  });
  restorePosition();
}

bool WindowStateService::closeRequested() {
  persist();
  if (close_ == CloseBehaviour::hide) {
    (void)endWhenSaved(Ending::hide);
    return false;
  }
  // The window closes with the program: nothing else to do once the saves ended.
  return endWhenSaved(Ending::quit);
}

void WindowStateService::quit() {
  if (endWhenSaved(Ending::quit)) finish(Ending::quit);
}

bool WindowStateService::endWhenSaved(Ending ending) {
  if (ending == Ending::quit) {
    // What the widgets still hold goes to its stores now; those writes are waited for below.
    for (QWidget* top : QApplication::topLevelWidgets()) widgets::announceLeaving(top);
  }
  if (kept_) {
    kept_ = std::max(*kept_, ending);
    return false;
  }
  if (async::heldSaveCount() == 0) {
    if (ending == Ending::hide) finish(Ending::hide);
    return ending == Ending::quit;
  }
  kept_ = ending;
  say("core.close_after_save", "正在保存，保存结束后关闭");
  QPointer<WindowStateService> self(this);
  keptWait_ = async::whenSavesEnd([self](bool anyFailed) {
    if (self) self->savesEnded(anyFailed);
  });
  return false;
}

void WindowStateService::savesEnded(bool anyFailed) {
  const auto ending = std::exchange(kept_, std::nullopt);
  keptWait_ = {};
  if (!ending) return;
  if (anyFailed) {
    say("core.close_kept_open", "保存未完成，窗口没有关闭");
    return;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<widgets::ResponsiveDialog*>(top)) dialog->showNote(QString());
  }
  finish(*ending);
}

void WindowStateService::finish(Ending ending) {
  if (ending == Ending::hide) {
    if (window_) window_->hide();
  } else if (quit_) {
    quit_();
  }
}

void WindowStateService::say(const char* key, const char* fallback) {
  // A dialog whose save just failed is no longer saving: it still shows the note it had.
  QList<widgets::ResponsiveDialog*> noted;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<widgets::ResponsiveDialog*>(top);
    if (dialog != nullptr && dialog->isVisible() && (dialog->saving() || !dialog->note().isEmpty())) noted.append(dialog);
  }
  for (auto* dialog : noted) {
    dialog->showNote(i18n::tr(dialog, QString::fromLatin1(key), QString::fromUtf8(fallback)));
  }
  if (noted.isEmpty() && tell_) {
    tell_(i18n::tr(window_.data(), QString::fromLatin1(key), QString::fromUtf8(fallback)));
  }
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
      if (!closeRequested()) {
        event->ignore();
        return true;
      }
      finish(Ending::quit);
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
