/*
 * Implements the domain's model gateway over the plugin client, so users of the provider depend on
 * the interface alone. Lists and changes come back as tasks that throw on failure, while downloads
 * come back as streams whose events carry a reported failure.
 */
#pragma once

// The text analysis plugin's model service on that plugin's channel, with its worker-type
// header and the app's interceptor, and the provider that holds it: none while the analysis
// plugin has no channel.

#include "core/state/state.h"
#include "features/plugins/domain/analysis_models.h"

#include <chrono>
#include <memory>

namespace core::connection {
// A forward declaration is enough, since this header only holds a shared pointer to the type.
class LocalPluginClient;
}

namespace features::plugin_manager {

class AnalysisModelServiceClient final : public AnalysisModelGateway {
 public:
  // Time limits per kind of call, in seconds: an hour for a model download, half an hour for a
  // fastText one, five minutes for an import and 30 seconds for lists and changes.
  static constexpr std::chrono::seconds kListDeadline{30};
  static constexpr std::chrono::seconds kDownloadDeadline{3600};
  static constexpr std::chrono::seconds kFastTextDownloadDeadline{1800};
  static constexpr std::chrono::seconds kImportDeadline{300};
  static constexpr std::chrono::seconds kChangeDeadline{30};

  // The client must not be null, because the methods use it without a check.
  explicit AnalysisModelServiceClient(std::shared_ptr<const core::connection::LocalPluginClient> client)
      : client_(std::move(client)) {}

  QCoro::Task<QList<AnalysisModel>> listModels(std::optional<AnalysisModelType> type) override;
  QCoro::Task<QList<FastTextModel>> listFastTextModels() override;
  [[nodiscard]] core::async::Stream<AnalysisDownloadEvent> downloadModel(
      const QString& modelId, const std::optional<QString>& customUrl) override;
  [[nodiscard]] core::async::Stream<AnalysisDownloadEvent> downloadFastTextModel(const QString& modelId) override;
  QCoro::Task<QString> importModel(const QString& filePath, const QString& language, const QString& modelId,
                                   AnalysisModelType type, bool setActive) override;
  QCoro::Task<QString> deleteModel(const QString& modelId) override;
  QCoro::Task<QString> deleteFastTextModel(const QString& modelId) override;
  QCoro::Task<QString> setActiveModel(const QString& modelId, const QString& language) override;
  QCoro::Task<QString> setActiveFastTextModel(const QString& modelId) override;

 private:
  // Shared with the calls in progress, each of which holds its own reference.
  std::shared_ptr<const core::connection::LocalPluginClient> client_;
};

// May hold null, so test the pointer before each use.
extern const core::state::Provider<std::shared_ptr<AnalysisModelGateway>> analysisModelClientProvider;

}  // namespace features::plugin_manager
