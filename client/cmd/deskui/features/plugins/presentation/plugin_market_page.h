#pragma once

// The standalone plugin market: the whole catalogue (or the node agent's search result) with
// the install, update and uninstall flows, its own top bar, overlay and feedback relay, and a
// details sheet built from the entry alone.

#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"
#include "features/plugins/presentation/plugin_navigation.h"

#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace core::router {
class Router;
}
namespace core::widgets {
class ResponsiveDialog;
}

namespace features::plugin_manager {

class PluginOperationOverlay;

// The details of an entry: header, statistics, introduction, features, changelog and the action.
core::widgets::ResponsiveDialog* showMarketPluginDetailsSheet(QWidget* context, const MarketPlugin& plugin);

class PluginMarketPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Shown { none, loading, failure, empty, list };

  explicit PluginMarketPage(core::router::Router* router = nullptr, QWidget* parent = nullptr);
  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] QLineEdit* searchField() const { return search_; }
  [[nodiscard]] PluginOperationOverlay* overlay() const { return overlay_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void showList(Shown shown, QWidget* content);

  PluginNavigation navigation_;
  QLineEdit* search_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* listSlot_ = nullptr;
  QWidget* list_ = nullptr;
  Shown shown_ = Shown::none;
  std::optional<QList<MarketPlugin>> loaded_;
  PluginOperationOverlay* overlay_ = nullptr;
  core::state::ProviderSubscription relay_;
};

}  // namespace features::plugin_manager
