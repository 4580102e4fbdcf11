#pragma once

// The page a plugin card opens: the plugin's name and live run status, its Model tab (the model
// lifecycle card, or the text analysis plugin's own model lists) and its Instance tab (the run
// state and, for the six plugins that serve it, the hardware monitor). The pages of each
// plugin's own configuration and debug tools build on this frame.

#include "core/state/consumer.h"
#include "features/plugin_manager/domain/plugin_models.h"
#include "features/plugin_manager/presentation/plugin_navigation.h"

#include <optional>

class QLabel;
class QVBoxLayout;

namespace core::router {
class Router;
}
namespace core::widgets {
class LazyTabView;
}

namespace features::plugin_manager {

class HardwareMonitorCard;
class PluginStatusBadge;

// The Instance tab: run state, device and runtime, and the hardware monitor where the plugin has one.
class PluginInstanceTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PluginInstanceTab(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent = nullptr);
  [[nodiscard]] HardwareMonitorCard* monitor() const { return monitor_; }

 protected:
  void updateView() override;

 private:
  InstalledPlugin plugin_;
  PluginNavigation navigation_;
  QVBoxLayout* status_ = nullptr;
  bool loading_ = false;
  HardwareMonitorCard* monitor_ = nullptr;
  std::optional<std::optional<PluginRuntimeStatus>> shown_;
};

class PluginSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PluginSettingsPage(QString pluginId, core::router::Router* router = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] const std::optional<InstalledPlugin>& plugin() const { return plugin_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }

 protected:
  void updateView() override;

 private:
  void build(const InstalledPlugin& plugin);

  QString pluginId_;
  PluginNavigation navigation_;
  std::optional<InstalledPlugin> plugin_;
  QLabel* title_ = nullptr;
  PluginStatusBadge* badge_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::plugin_manager
