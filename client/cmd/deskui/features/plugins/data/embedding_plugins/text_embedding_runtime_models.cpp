/*
 * Fetches the runtime models of one backend from the shared RuntimeModelService and reduces them
 * to an id and a display name for the picker.
 */
#include "features/plugins/data/embedding_plugins/text_embedding_runtime_models.h"

#include "features/agent/data/services/capabilities/provider_grpc_service.h"

namespace features::plugin_manager {

namespace {
// The node agent's local sentence-embedding backend.
constexpr int kTextEmbeddingLocalBackend = 1;
}  // namespace

QCoro::Task<QList<EmbeddingRuntimeModel>> textEmbeddingRuntimeModels() {
  const auto models = co_await agent::RuntimeModelService::instance().fetchForBackend(kTextEmbeddingLocalBackend);
  QList<EmbeddingRuntimeModel> shown;
  for (const auto& model : models) {
    // The service's order is kept, and no models give an empty list.
    shown.push_back({model.modelId, model.displayName});
  }
  co_return shown;
}

}  // namespace features::plugin_manager
