#pragma once

// The locations of the plugin pages and how a plugin page moves between them: by router
// location only. A navigation without a router (a test, a preview) does nothing.

#include "core/router/location.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace core::router {
class Router;
}

namespace features::plugin_manager {

inline constexpr char kPluginManagerPath[] = "/settings/plugins";
inline constexpr char kPluginMarketPath[] = "/settings/plugins/market";
inline constexpr char kPluginSettingsPath[] = "/settings/plugins/plugin";
inline constexpr char kGpuEnvironmentPath[] = "/environment/gpu";

// "/settings/plugins", with "?experimental=true" when the experimental market is on.
[[nodiscard]] QString pluginManagerLocation(bool experimentalFeaturesEnabled);
// A plugin's own settings page, by its id.
[[nodiscard]] QString pluginSettingsLocation(const QString& pluginId);

struct PluginNavigation final {
  std::function<void(const QString&)> go;    // a location change
  std::function<void(const QString&)> push;  // a new page above this one
  std::function<void()> back;

  [[nodiscard]] static PluginNavigation of(core::router::Router* router);
};

}  // namespace features::plugin_manager
