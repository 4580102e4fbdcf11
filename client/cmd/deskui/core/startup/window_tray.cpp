#include "core/startup/window_tray.h"

#include "core/widgets/plain_text.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

namespace core::startup {

namespace {

void showWindow(QWidget* window) {
  window->show();
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  window->activateWindow();
}

}  // namespace

WindowStateService::CloseBehaviour closeBehaviourForDesktop() {
  return QSystemTrayIcon::isSystemTrayAvailable() ? WindowStateService::CloseBehaviour::hide
                                                  : WindowStateService::CloseBehaviour::quit;
}

QSystemTrayIcon* installWindowTray(QWidget* window, std::function<void()> quit) {
  if (window == nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) {
    return nullptr;
  }
  auto* tray = new QSystemTrayIcon(window);
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) {
    icon = window->style()->standardIcon(QStyle::SP_ComputerIcon);
  }
  tray->setIcon(icon);
  tray->setToolTip(QStringLiteral("Corvane"));

  auto* menu = new QMenu(window);
  QPointer<QWidget> target(window);
  auto* show = menu->addAction(QStringLiteral("Show Corvane"));
  show->setObjectName(QStringLiteral("tray_show"));
  QObject::connect(show, &QAction::triggered, window, [target] {
    if (target) {
      showWindow(target);
    }
  });
  menu->addSeparator();
  auto* quitAction = menu->addAction(QStringLiteral("Quit Corvane"));
  quitAction->setObjectName(QStringLiteral("tray_quit"));
  QObject::connect(quitAction, &QAction::triggered, window, [quit] {
    if (quit) {
      quit();
    }
  });
  tray->setContextMenu(menu);
  QObject::connect(tray, &QSystemTrayIcon::activated, window, [target](QSystemTrayIcon::ActivationReason reason) {
    if (target && reason == QSystemTrayIcon::Trigger) {
      showWindow(target);
    }
  });
  tray->show();
  return tray;
}

void setWindowTrayTexts(QSystemTrayIcon* tray, const QString& show, const QString& quit) {
  if (tray == nullptr || tray->contextMenu() == nullptr) {
    return;
  }
  for (QAction* action : tray->contextMenu()->actions()) {
    if (action->objectName() == QLatin1String("tray_show")) {
      action->setText(core::widgets::escapeMnemonics(show));
    } else if (action->objectName() == QLatin1String("tray_quit")) {
      action->setText(core::widgets::escapeMnemonics(quit));
    }
  }
}

}  // namespace core::startup
