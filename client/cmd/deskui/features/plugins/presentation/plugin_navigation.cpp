/*
 * Builds the locations of the plugin pages and the closures with which a page asks the router to
 * go, push or pop.
 */
#include "features/plugins/presentation/plugin_navigation.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"

namespace features::plugin_manager {

QString pluginManagerLocation(bool experimentalFeaturesEnabled) {
  // When off, the parameter is left out instead of being written as false.
  if (!experimentalFeaturesEnabled) {
    return QString::fromLatin1(kPluginManagerPath);
  }
  return core::router::buildLocation(QString::fromLatin1(kPluginManagerPath),
                                     {{QStringLiteral("experimental"), QStringLiteral("true")}});
}

QString pluginSettingsLocation(const QString& pluginId) {
  return core::router::buildLocation(QString::fromLatin1(kPluginSettingsPath), {{QStringLiteral("pluginId"), pluginId}});
}

PluginNavigation PluginNavigation::of(core::router::Router* router) {
  // The closures share a QPointer, not a raw pointer, because a page may keep them longer than the
  // router lives; after its destruction they do nothing.
  QPointer<core::router::Router> guarded(router);
  PluginNavigation navigation;
  navigation.go = [guarded](const QString& location) {
    if (guarded) {
      guarded->go(location);
    }
  };
  navigation.push = [guarded](const QString& location) {
    if (guarded) {
      guarded->push(location);
    }
  };
  navigation.back = [guarded] {
    if (guarded) {
      guarded->pop();
    }
  };
  return navigation;
}

}  // namespace features::plugin_manager
