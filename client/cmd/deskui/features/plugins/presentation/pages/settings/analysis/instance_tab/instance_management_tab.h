#pragma once

// The "Instance" tab of the analysis plugin: a control bar (live metrics at an interval, or
// paused with a refresh), the service metrics, the loaded spaCy instances with their unload, and
// the supported languages with their preload. A live snapshot rewrites only the figures of the
// metrics card; the instance rows are rebuilt only when the list changed.

#include <QList>
#include <array>
#include <memory>
#include <optional>

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/analysis_instance_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace features::plugin_manager {
class PluginIcon;
class PluginSwitch;
class PluginTintChip;
class RoundedBox;
}  // namespace features::plugin_manager

namespace features::plugin_manager::analysis {

// The interval choices of the live stream, in milliseconds.
inline constexpr std::array<int, 4> kAnalysisMetricsIntervals{500, 1000, 2000, 5000};

class RealtimeControlBar final : public QWidget {
  Q_OBJECT

 public:
  explicit RealtimeControlBar(QWidget* parent = nullptr);
  // `stopped`: the live stream ended or failed; refresh opens it again.
  void show(bool live, int intervalMs, bool stopped = false);
  [[nodiscard]] PluginSwitch* liveSwitch() const { return switch_; }
  [[nodiscard]] QComboBox* intervalBox() const { return interval_; }
  [[nodiscard]] QPushButton* refreshButton() const { return refresh_; }

 signals:
  void liveChanged(bool live);
  void intervalChanged(int intervalMs);
  void refreshRequested();

 private:
  QLabel* icon_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* intervalLabel_ = nullptr;
  QComboBox* interval_ = nullptr;
  PluginSwitch* switch_ = nullptr;
  QPushButton* refresh_ = nullptr;
};

// The eight figures; setMetrics rewrites their texts only. A snapshot whose stream ended stays
// with a note instead of the live badge.
class MetricsCard final : public QWidget {
  Q_OBJECT

 public:
  explicit MetricsCard(QWidget* parent = nullptr);
  void setMetrics(const AnalysisMetrics& metrics, bool live, bool ended = false);
  [[nodiscard]] QLabel* value(int index) const { return values_.at(static_cast<std::size_t>(index)); }
  [[nodiscard]] QWidget* liveBadge() const { return liveBadge_; }
  [[nodiscard]] QLabel* endedNote() const { return endedNote_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QLabel*, 8> values_{};
  QWidget* liveBadge_ = nullptr;
  QLabel* endedNote_ = nullptr;
};

class InstanceListTile final : public QWidget {
  Q_OBJECT

 public:
  // The language makes the tile; showInstance() sets the rest, its status too, in place.
  explicit InstanceListTile(const SpaCyInstance& instance, QWidget* parent = nullptr);
  void showInstance(const SpaCyInstance& instance);
  [[nodiscard]] QString statusText() const;

 signals:
  void unloadRequested(const QString& language);

 private:
  SpaCyInstanceStatus status_ = SpaCyInstanceStatus::unspecified;
  RoundedBox* square_ = nullptr;
  PluginIcon* icon_ = nullptr;
  PluginTintChip* chip_ = nullptr;
  QLabel* model_ = nullptr;
  QLabel* facts_ = nullptr;
  QLabel* error_ = nullptr;
};

class InstanceManagementTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit InstanceManagementTab(QWidget* parent = nullptr);

  [[nodiscard]] bool isLive() const { return live_; }
  [[nodiscard]] int intervalMs() const { return interval_; }
  [[nodiscard]] RealtimeControlBar* controlBar() const { return bar_; }
  [[nodiscard]] MetricsCard* metricsCard() const { return metrics_; }
  // The instance rows in their order.
  [[nodiscard]] QList<InstanceListTile*> tiles() const;
  void setLive(bool live);
  void setIntervalMs(int intervalMs);

 protected:
  void updateView() override;

 private:
  void setupMetrics(QVBoxLayout* column);
  void setupInstances(QVBoxLayout* column);
  void setupLanguages(QVBoxLayout* column);
  void showMetrics(const core::state::AsyncValue<AnalysisMetrics>& metrics);
  void showInstances(const core::state::AsyncValue<AnalysisMetrics>& metrics,
                     const core::state::AsyncValue<QList<SpaCyInstance>>& fallback);
  void showLanguages(const core::state::AsyncValue<QList<SupportedLanguage>>& languages);
  void refreshOneRequest();

  bool live_ = true;
  int interval_ = 1000;
  RealtimeControlBar* bar_ = nullptr;
  QStackedLayout* metricsPages_ = nullptr;
  MetricsCard* metrics_ = nullptr;
  QWidget* metricsLoading_ = nullptr;
  QWidget* metricsError_ = nullptr;
  QLabel* metricsErrorHint_ = nullptr;
  QStackedLayout* instancePages_ = nullptr;
  QWidget* instancesCard_ = nullptr;
  QLabel* instanceCount_ = nullptr;
  QPushButton* instancesRefresh_ = nullptr;
  QLabel* instancesEmpty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> instanceRows_;
  QWidget* instancesLoading_ = nullptr;
  QWidget* instancesError_ = nullptr;
  std::optional<QList<SpaCyInstance>> shownInstances_;
  QWidget* languagesLoading_ = nullptr;
  QLabel* languagesError_ = nullptr;
  QWidget* languagesData_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> languageChips_;
  std::optional<QList<SupportedLanguage>> shownLanguages_;
};

}  // namespace features::plugin_manager::analysis
