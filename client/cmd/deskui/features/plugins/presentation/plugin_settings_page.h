#pragma once

// The page a plugin card opens, by the plugin's id: the plugin's own settings page on the shared
// plugin frame (pages/settings), or for the text analysis plugin its Model tab (its own model
// lists) and its Instance tab; a plugin that is not installed gets an empty state.

#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"
#include "features/plugins/presentation/plugin_navigation.h"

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
class PluginSettingsFrame;
class PluginRuntimeSelector;
class PluginStatusBadge;

// The Instance tab: run state, device and runtime, and the hardware monitor where the plugin has one.
class PluginInstanceTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  PluginInstanceTab(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent = nullptr);
  [[nodiscard]] HardwareMonitorCard* monitor() const { return monitor_; }
  // A new record of the same plugin: its name and version.
  void setPlugin(const InstalledPlugin& plugin);

 protected:
  void updateView() override;

 private:
  InstalledPlugin plugin_;
  PluginNavigation navigation_;
  QWidget* card_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* identity_ = nullptr;
  PluginStatusBadge* statusBadge_ = nullptr;
  QVBoxLayout* selectorSlot_ = nullptr;
  PluginRuntimeSelector* selector_ = nullptr;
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
  // The plugin's own page, when it has one.
  [[nodiscard]] PluginSettingsFrame* frame() const { return frame_; }

 protected:
  void updateView() override;

 private:
  void build(const InstalledPlugin& plugin);

  QString pluginId_;
  PluginNavigation navigation_;
  std::optional<InstalledPlugin> plugin_;
  QWidget* topBar_ = nullptr;
  QLabel* title_ = nullptr;
  PluginStatusBadge* badge_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  WorkerType contentType_ = WorkerType::WORKER_TYPE_UNSPECIFIED;
  QWidget* empty_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
  PluginSettingsFrame* frame_ = nullptr;
};

}  // namespace features::plugin_manager
