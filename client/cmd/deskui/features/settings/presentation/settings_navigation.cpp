/*
 * Finds the navigation around a widget by climbing its parents, then goes to or pushes a location
 * there. The lookup is repeated on each call and nothing is cached, so the context widget must
 * already sit in its final tree.
 */
#include "features/settings/presentation/settings_navigation.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QWidget>

namespace features::settings {

core::router::Router* appRouterOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      return shell->router();
    }
  }
  return nullptr;
}

void goToLocation(const QWidget* context, const QString& location) {
  if (auto* router = appRouterOf(context)) {
    router->go(location);
  }
}

void pushLocation(const QWidget* context, const QString& location) {
  if (auto* router = appRouterOf(context)) {
    router->push(location);
  }
}

void openPluginManager(const QWidget* context, bool experimentalFeatures) {
  pushLocation(context, pluginManagerLocation(experimentalFeatures));
}

QString pluginManagerLocation(bool experimentalFeatures) {
  return experimentalFeatures ? QStringLiteral("/settings/plugins?experimental=true") : QStringLiteral("/settings/plugins");
}

void pushSettingsPage(const QWidget* context, QWidget* page) {
  if (auto* navigator = SettingsNavigator::of(context)) {
    navigator->push(page);
    return;
  }
  // Outside a stack the page is a top-level window with no navigator to own it, so closing it must
  // also delete it.
  page->setAttribute(Qt::WA_DeleteOnClose);
  page->resize(960, 720);
  page->show();
}

}  // namespace features::settings
