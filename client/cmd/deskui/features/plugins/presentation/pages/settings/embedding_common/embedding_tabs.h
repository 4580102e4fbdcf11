#pragma once

// The Config and Instance tabs that the image and text embedding pages share, over what each
// plugin's service answers (turned into the views below), and the result card of their debug tabs.
// The text embedding page adds the endpoint and last-error rows, the picker of the node agent's
// local embedding models and the per-provider figures.

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/domain/embedding_plugins/embedding_models.h"
#include "features/plugins/presentation/pages/settings/embedding_common/embedding_formats.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/local_plugin_instance_tab.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {

class HardwareMonitoringClient;
class PluginCard;
class PluginTintChip;

// What a tab asks of its plugin. Each call reads the plugin's client when it starts; connected
// tells whether there is one.
struct EmbeddingPluginAccess final {
  QString objectPrefix;  // "image_embedding" or "text_embedding"
  const char* configLog = "";
  const char* instanceLog = "";
  bool textVariant = false;
  std::function<bool(core::state::ProviderContainer&)> connected;
  // None when the answer carries no provider.
  std::function<QCoro::Task<std::optional<EmbeddingProviderView>>(core::state::ProviderContainer&)> providerInfo;
  std::function<QCoro::Task<EmbeddingUpdateOutcome>(core::state::ProviderContainer&, EmbeddingProviderForm)>
      updateProvider;
  std::function<QCoro::Task<EmbeddingMetricsView>(core::state::ProviderContainer&)> metrics;
  std::function<void(core::state::ProviderContainer&, const QString&)> setMessage;
  std::function<void(core::state::ProviderContainer&, const QString&)> setError;
  const core::state::Provider<std::shared_ptr<HardwareMonitoringClient>>* hardwareProvider = nullptr;
  // Text embedding only: the node agent's local embedding models.
  std::function<QCoro::Task<QList<EmbeddingRuntimeModel>>()> runtimeModels;
};

class EmbeddingConfigTab : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  EmbeddingConfigTab(EmbeddingPluginAccess access, QWidget* parent = nullptr);

  QCoro::Task<void> loadProviderInfo();
  QCoro::Task<void> updateProvider();
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const std::optional<EmbeddingProviderView>& provider() const { return provider_; }
  [[nodiscard]] QLineEdit* providerField() const { return providerField_; }
  [[nodiscard]] QLineEdit* modelField() const { return modelField_; }
  [[nodiscard]] QLineEdit* endpointField() const { return endpointField_; }
  [[nodiscard]] QLineEdit* keyField() const { return keyField_; }
  [[nodiscard]] const QList<EmbeddingRuntimeModel>& runtimeModels() const { return runtimeModels_; }
  // Writes a runtime model's id into the model field, as the picker does.
  void chooseRuntimeModel(int index);

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  QCoro::Task<void> loadRuntimeModels();
  void renderStatus();
  void renderModelPicker();

  EmbeddingPluginAccess access_;
  bool loading_ = false;
  bool modelsLoading_ = false;
  std::optional<EmbeddingProviderView> provider_;
  QList<EmbeddingRuntimeModel> runtimeModels_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* statusCard_ = nullptr;
  QWidget* statusSpinner_ = nullptr;
  QLabel* noProvider_ = nullptr;
  QWidget* availableLine_ = nullptr;
  QWidget* unavailableLine_ = nullptr;
  QLabel* unavailableText_ = nullptr;
  PluginValueRow* providerRow_ = nullptr;
  PluginValueRow* modelRow_ = nullptr;
  PluginValueRow* dimensionRow_ = nullptr;
  PluginValueRow* endpointRow_ = nullptr;
  PluginValueRow* lastErrorRow_ = nullptr;
  PluginCard* formCard_ = nullptr;
  QLabel* providerLabel_ = nullptr;
  QLabel* modelLabel_ = nullptr;
  QLabel* endpointLabel_ = nullptr;
  QLabel* keyLabel_ = nullptr;
  QLineEdit* providerField_ = nullptr;
  QLineEdit* modelField_ = nullptr;
  QLineEdit* endpointField_ = nullptr;
  QLineEdit* keyField_ = nullptr;
  QWidget* modelSpinner_ = nullptr;
  QToolButton* modelPicker_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPushButton* save_ = nullptr;
  core::async::Lifetime lifetime_;
};

class EmbeddingInstanceTab : public LocalPluginInstanceTab {
  Q_OBJECT

 public:
  EmbeddingInstanceTab(EmbeddingPluginAccess access, QWidget* parent = nullptr);

  [[nodiscard]] bool connectedChip() const;
  [[nodiscard]] const std::optional<EmbeddingMetricsView>& metrics() const { return metrics_; }

 protected:
  [[nodiscard]] bool connected(core::state::ProviderContainer& container) const override;
  QCoro::Task<LocalPluginAnswers> load(core::state::ProviderContainer& container,
                                       core::async::LifetimeToken alive) override;
  [[nodiscard]] bool holdsAnswers() const override { return metrics_.has_value(); }
  void renderCards() override;
  [[nodiscard]] QString errorTitle() const override;
  void renderStatus() override;

 private:
  EmbeddingPluginAccess access_;
  std::optional<EmbeddingMetricsView> metrics_;
  std::optional<EmbeddingProviderView> provider_;
  PluginTintChip* chip_ = nullptr;
  PluginCard* providerCard_ = nullptr;
  QList<PluginValueRow*> providerRows_;  // provider, model, dimensions, status, last error
  PluginCard* metricsCard_ = nullptr;
  QList<PluginValueRow*> metricsRows_;  // requests, success rate, cache hit rate, latency
  PluginCard* figuresCard_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> figures_;
};

// The result card: the figures, the preview of the first ten components and a copy button that
// puts every component on the clipboard and posts the copied notice. Made once by a debug tab and
// shown again for each answer.
class EmbeddingResultCard final : public QWidget {
  Q_OBJECT

 public:
  explicit EmbeddingResultCard(QWidget* parent);
  void showResult(const EmbeddingResultView& result, const std::optional<core::i18n::I18nService>& table);

 private:
  PluginCard* card_ = nullptr;
  QToolButton* copy_ = nullptr;
  QList<PluginValueRow*> rows_;  // dimensions, provider, model, processing time, cache hit
  QLabel* previewTitle_ = nullptr;
  QLabel* preview_ = nullptr;
  QString clipboard_;
  QString copied_;
};

// Below a debug tab's input card: its error card and its result card, both hidden until an answer.
struct EmbeddingOutcome {
  QWidget* holder = nullptr;
  PluginErrorCard* error = nullptr;
  EmbeddingResultCard* result = nullptr;
};
[[nodiscard]] EmbeddingOutcome embeddingOutcome(QWidget* parent);

}  // namespace features::plugin_manager
