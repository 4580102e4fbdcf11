#pragma once

#include "core/startup/window_state_service.h"

#include <QString>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace core::startup {

// A hidden window needs a way back: a tray icon whose menu shows the window again or quits.
// Null when the desktop has no tray; closing should then quit (see closeBehaviourForDesktop).
QSystemTrayIcon* installWindowTray(QWidget* window, std::function<void()> quit);

[[nodiscard]] WindowStateService::CloseBehaviour closeBehaviourForDesktop();

// Relabels the tray's menu once the texts of the current language are known.
void setWindowTrayTexts(QSystemTrayIcon* tray, const QString& show, const QString& quit);

}  // namespace core::startup
