#pragma once

// The Config tab of the rerank page: what the plugin offers and the models its running worker
// reports (the plugin's runtime status, fetched again by the refresh button).

#include <QList>
#include <memory>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class HardwareMonitorCard;
class PluginCard;
class PluginErrorView;
class PluginListRow;
class RerankModelTile;

class RerankConfigTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RerankConfigTab(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  std::optional<core::i18n::I18nService> table_;
  QList<QWidget*> placeholders_;
  PluginErrorView* error_ = nullptr;
  PluginCard* features_ = nullptr;
  QList<PluginListRow*> featureRows_;
  PluginCard* models_ = nullptr;
  QToolButton* refresh_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RerankModelTile>> tiles_;
  QLabel* noModels_ = nullptr;
  QWidget* filler_ = nullptr;
};

// The Instance tab of the rerank page: a service overview and the hardware monitor.
class RerankInstanceTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RerankInstanceTab(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  std::optional<core::i18n::I18nService> table_;
  QLabel* title_ = nullptr;
  PluginCard* overview_ = nullptr;
  QLabel* languages_ = nullptr;
  QLabel* hint_ = nullptr;
  HardwareMonitorCard* hardware_ = nullptr;
};

}  // namespace features::plugin_manager
