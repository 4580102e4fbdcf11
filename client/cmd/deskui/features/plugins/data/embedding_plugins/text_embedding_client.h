#pragma once

// The text embedding worker's service on its LocalPluginClient (header "42"), in the pages' own
// terms.

#include <QCoro/QCoroTask>
#include <optional>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/embedding_plugins/embedding_models.h"

namespace features::plugin_manager {

class TextEmbeddingServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<EmbeddingOutcomeView> textEmbed(TextEmbedInput input) const;
  // None when the answer carries no provider.
  [[nodiscard]] QCoro::Task<std::optional<EmbeddingProviderView>> getProviderInfo() const;
  [[nodiscard]] QCoro::Task<EmbeddingUpdateOutcome> updateProvider(EmbeddingProviderConfig config) const;
  [[nodiscard]] QCoro::Task<EmbeddingMetricsView> getMetrics() const;
};

}  // namespace features::plugin_manager
