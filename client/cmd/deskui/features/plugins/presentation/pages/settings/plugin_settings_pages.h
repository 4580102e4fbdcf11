#pragma once

// The settings page of each local plugin by its worker type, on the shared frame; and the parts
// of a page's row that the eight pages share (their tabs' glyphs and labels, the fixed
// indicator). The text analysis plugin has a page of its own.

#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"

namespace features::plugin_manager {

// The page of the plugin's worker type, or null when it has none on this frame.
[[nodiscard]] PluginSettingsFrame* pluginSettingsPageFor(const InstalledPlugin& plugin, PluginNavigation navigation,
                                                         QWidget* parent = nullptr);

using PluginTabBuilder = std::function<QWidget*(const InstalledPlugin&)>;

// The four kinds of tab; the label is a key of its own for the pages whose tab labels are fixed
// English texts, or the common key of the image OCR and rerank pages.
enum class PluginTabKind { debug, config, instance, model };
[[nodiscard]] PluginTabSpec pluginTab(PluginTabKind kind, bool commonLabel, PluginTabBuilder build);

// The fixed indicator of the pages that do not show their channel: "Direct connection" with the
// page's own tooltip.
[[nodiscard]] PluginIndicatorSpec directConnectionIndicator(PluginText tooltip);

// Until a plugin's own instance tab exists: the run state and its hardware monitor.
[[nodiscard]] PluginTabBuilder genericInstanceTab(PluginNavigation navigation);

}  // namespace features::plugin_manager
