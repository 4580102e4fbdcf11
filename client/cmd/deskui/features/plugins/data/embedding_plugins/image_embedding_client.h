#pragma once

// The image embedding worker's service on its LocalPluginClient (header "43"), in the pages' own
// terms.

#include <QCoro/QCoroTask>
#include <optional>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/embedding_plugins/embedding_models.h"

namespace features::plugin_manager {

class ImageEmbeddingServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<EmbeddingOutcomeView> imageEmbed(ImageEmbedInput input) const;
  // None when the answer carries no provider.
  [[nodiscard]] QCoro::Task<std::optional<EmbeddingProviderView>> getProviderInfo() const;
  [[nodiscard]] QCoro::Task<EmbeddingUpdateOutcome> updateProvider(EmbeddingProviderConfig config) const;
  [[nodiscard]] QCoro::Task<EmbeddingMetricsView> getMetrics() const;
};

}  // namespace features::plugin_manager
