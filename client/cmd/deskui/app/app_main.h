#pragma once

// The application's start inside the program's window: data directory and file log, the start-up
// gate in the window, and the window state service.

#include "app/launcher/app_module_abi.h"
#include "core/i18n/language.h"
#include "core/log/log.h"
#include "core/theme/app_theme.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace app {

// Forced look for screenshots and demos; nothing is stored. From the command line
// (--language=en_US, --theme=dark) or the environment (CORVANE_LANGUAGE, CORVANE_THEME);
// the command line wins. Languages: zh_CN, zh_TW, en_US; themes: light, dark, system.
struct AppLaunchOptions final {
  std::optional<core::i18n::Language> language;
  std::optional<core::theme::ThemeMode> themeMode;
  bool operator==(const AppLaunchOptions&) const = default;
};
[[nodiscard]] AppLaunchOptions parseLaunchOptions(const QStringList& arguments, const QProcessEnvironment& environment);

// The Quit of the menu and the tray: the event loop ends with exit code 0 and the process
// leaves at once, without saving the geometry or stopping the node agent.
void quitApplication();

// An error that escaped an event handler: logged as a framework error, except the toolkit's known
// keyboard-state complaint, which is dropped.
void reportFrameworkError(const QString& text, const core::log::LogError& error);

// The application's side of the start (the program shows the window and owns the event loop):
// takes over the window and starts the sequence; returns at once.
void startApplication(const launcher::AppLaunch& launch);
// A line the program logs once the application runs.
void logProgramLine(launcher::LaunchLogLevel level, const QString& text);
// An error that escaped an event handler of the program's application object.
void reportEscapedError(const std::exception_ptr& error);
// After the event loop ended: lets queued log lines and stopping voice pipelines finish.
void finishApplication();

}  // namespace app
