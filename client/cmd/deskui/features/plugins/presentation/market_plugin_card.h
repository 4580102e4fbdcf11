#pragma once

// One market entry: what it is, whether and how it is installed, its rating and downloads and
// one action (install, update or uninstall); and the details dialog of an official plugin, whose
// body shows the node agent's authoritative details only when their identity matches the entry.

#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::plugin_manager {

enum class MarketAction { install, update, uninstall };
// Install first checks installation, the badge first checks the update.
[[nodiscard]] MarketAction marketActionFor(const MarketPlugin& plugin);
[[nodiscard]] QPushButton* marketActionButton(const QWidget* context, const MarketPlugin& plugin, QWidget* parent,
                                              bool outlinedUninstall);

class MarketPluginCard final : public QWidget {
  Q_OBJECT

 public:
  MarketPluginCard(MarketPlugin plugin, std::function<void()> onInstall, std::function<void()> onUninstall,
                   std::function<void()> onUpdate, std::function<void()> onTap, QWidget* parent = nullptr);

  [[nodiscard]] const MarketPlugin& plugin() const { return plugin_; }
  [[nodiscard]] QPushButton* actionButton() const { return action_; }
  [[nodiscard]] QString badgeText() const { return badgeText_; }
  [[nodiscard]] bool isCompact() const { return compact_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void build();
  // Where the action sits: beside the name, or on a row of its own when the card is narrow.
  void placeAction();

  MarketPlugin plugin_;
  std::function<void()> onInstall_;
  std::function<void()> onUninstall_;
  std::function<void()> onUpdate_;
  std::function<void()> onTap_;
  QPushButton* action_ = nullptr;
  QString badgeText_;
  bool compact_ = false;
  QVBoxLayout* column_ = nullptr;
  QHBoxLayout* header_ = nullptr;
  QHBoxLayout* compactRow_ = nullptr;
  QWidget* actionBox_ = nullptr;
  QLabel* name_ = nullptr;
};

class MarketPluginDetailsBody final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Shown { none, loading, failure, identityMismatch, details };
  explicit MarketPluginDetailsBody(MarketPlugin plugin, QWidget* parent = nullptr);
  [[nodiscard]] Shown shown() const { return shown_; }

 protected:
  void updateView() override;

 private:
  void showDetails(const MarketPluginDetails& details);

  MarketPlugin plugin_;
  Shown shown_ = Shown::none;
  std::optional<MarketPluginDetails> details_;
  QVBoxLayout* column_ = nullptr;
};

core::widgets::ResponsiveDialog* showMarketPluginDetailsDialog(QWidget* context, std::function<void()> onInstall,
                                                               std::function<void()> onUninstall,
                                                               std::function<void()> onUpdate,
                                                               const MarketPlugin& plugin);

}  // namespace features::plugin_manager
