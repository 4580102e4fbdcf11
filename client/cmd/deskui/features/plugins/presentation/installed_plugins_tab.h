#pragma once

// The first tab of the plugin manager: one card per installed plugin, sorted by run state and
// name. From a card the user starts, stops, restarts and rolls back the plugin, sets its device
// preference, repairs its GPU runtime and opens its own settings page.

#include "core/state/consumer.h"
#include "features/plugins/domain/plugin_models.h"
#include "features/plugins/presentation/plugin_navigation.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::plugin_manager {

class PluginChip;
class PluginRuntimeSelector;
class PluginSpinner;
class PluginStatusBadge;

// The repair button's flow for a plugin and its runtime status: back to automatic (restarted
// when the status says it runs), the GPU runtime install dialog, or the GPU environment page.
void repairPluginRuntime(QWidget* context, const InstalledPlugin& plugin, const PluginRuntimeStatus& runtime,
                         const PluginNavigation& navigation);

// The plugins whose worker type has a settings page of its own.
[[nodiscard]] bool hasPluginSettingsPage(WorkerType workerType);

class InstalledPluginCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  InstalledPluginCard(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent = nullptr);
  ~InstalledPluginCard() override;
  // The list's record of the plugin changed; the card shows it in a later turn.
  void setPlugin(const InstalledPlugin& plugin);

  [[nodiscard]] PluginRunStatus effectiveStatus() const;
  [[nodiscard]] const InstalledPlugin& plugin() const { return shownPlugin_; }
  [[nodiscard]] const std::optional<PluginRuntimeStatus>& runtimeStatus() const { return runtime_; }
  // The tooltips of the control buttons shown, left to right; "progress" for the indicator.
  [[nodiscard]] QStringList controls() const;
  [[nodiscard]] PluginRuntimeSelector* runtimeSelector() const { return selector_; }
  [[nodiscard]] PluginStatusBadge* statusBadge() const { return badge_; }
  void activate();
  void repairRuntime();

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupRuntime(QVBoxLayout* column);
  void setupFooter(QVBoxLayout* column);
  void showPlugin();
  void showRuntime();
  void showControls();
  QToolButton* controlButton(const QString& icon, const QString& key, const QString& fallback,
                             std::function<QColor(const QWidget*)> color, std::function<void()> action);

  InstalledPlugin listedPlugin_;
  InstalledPlugin shownPlugin_;
  PluginNavigation navigation_;
  std::optional<PluginRuntimeStatus> runtime_;
  bool operationLoading_ = false;
  bool built_ = false;
  QHBoxLayout* headerRow_ = nullptr;
  QWidget* category_ = nullptr;
  PluginCategory shownCategory_{};
  QLabel* name_ = nullptr;
  PluginChip* updateChip_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* description_ = nullptr;
  QVBoxLayout* selectorSlot_ = nullptr;
  PluginRuntimeSelector* selector_ = nullptr;
  QWidget* lastError_ = nullptr;
  QLabel* lastErrorText_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PluginChip>> tags_;
  QToolButton* rollback_ = nullptr;
  QToolButton* restart_ = nullptr;
  QToolButton* start_ = nullptr;
  QToolButton* stop_ = nullptr;
  PluginSpinner* busy_ = nullptr;
  PluginStatusBadge* badge_ = nullptr;
  QStringList controls_;
};

class InstalledPluginsTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class Shown { none, loading, failure, empty, list };

  InstalledPluginsTab(std::function<void()> onOpenOfficialMarket, PluginNavigation navigation,
                      QWidget* parent = nullptr);
  ~InstalledPluginsTab() override;

  [[nodiscard]] Shown shown() const { return shown_; }
  [[nodiscard]] QList<InstalledPluginCard*> cards() const;
  void refresh();

 protected:
  void updateView() override;

 private:
  void show(Shown state, QWidget* content);
  [[nodiscard]] QWidget* emptyView();
  [[nodiscard]] QWidget* failureView(const QString& message);
  [[nodiscard]] QWidget* loadingView();
  [[nodiscard]] QWidget* listView();

  std::function<void()> onOpenOfficialMarket_;
  PluginNavigation navigation_;
  QVBoxLayout* layout_ = nullptr;
  // Each made on first need and kept; one shows at a time.
  QWidget* empty_ = nullptr;
  QWidget* failure_ = nullptr;
  QLabel* failureDetail_ = nullptr;
  QWidget* loading_ = nullptr;
  QScrollArea* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<InstalledPluginCard>> cards_;
  Shown shown_ = Shown::none;
  std::optional<QList<InstalledPlugin>> listed_;
  QString failureMessage_;
};

}  // namespace features::plugin_manager
