#pragma once

// How settings pages reach the app's router (for the locations they navigate to) from inside the
// shell, and open pages on the settings page's own stack.

#include <QString>

class QWidget;

namespace core::router {
class Router;
}

namespace features::settings {

// The router of the shell that holds context; null outside a shell (a page shown on its own).
[[nodiscard]] core::router::Router* appRouterOf(const QWidget* context);
// Goes to the location through the router (its redirect included); nothing without one.
void goToLocation(const QWidget* context, const QString& location);
// Pushes the location's page above the current one; nothing without a router.
void pushLocation(const QWidget* context, const QString& location);
// Pushes the plugin manager's route (its market tab with experimental features) above the shell's
// current page; nothing outside a shell.
[[nodiscard]] QString pluginManagerLocation(bool experimentalFeatures);
void openPluginManager(const QWidget* context, bool experimentalFeatures);
// Pushes page on the stack that holds context; without one the page is shown as a window of its
// own (a page opened outside the settings page).
void pushSettingsPage(const QWidget* context, QWidget* page);

}  // namespace features::settings
