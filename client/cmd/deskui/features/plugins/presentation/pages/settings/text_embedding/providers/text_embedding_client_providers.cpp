#include "features/plugins/presentation/pages/settings/text_embedding/providers/text_embedding_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const TextEmbeddingServiceClient>> textEmbeddingClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<TextEmbeddingServiceClient>(ref, core::connection::textEmbeddingChannelProvider, core::connection::plugin_worker::kTextEmbedding);
    },
    {.name = "textEmbeddingClientProvider"});

}  // namespace features::plugin_manager
