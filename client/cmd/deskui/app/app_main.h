#pragma once

// The program's start: process set-up, data directory and file log, the main window at its
// saved or default size with the start-up gate in it, and the window state service.

#include "core/i18n/language.h"
#include "core/log/log.h"
#include "core/theme/app_theme.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

// Runs App until Quit; answers the exit code.
int bootstrapApp(int argc, char** argv);

}  // namespace app
