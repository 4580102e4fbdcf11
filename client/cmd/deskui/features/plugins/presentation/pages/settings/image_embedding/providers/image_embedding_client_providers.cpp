/*
 * Defines the one provider of the image embedding client by handing its ref, the channel provider
 * and the worker's identifier to pluginServiceClient, which makes the client, so no lifetime rule
 * is kept here.
 */
#include "features/plugins/presentation/pages/settings/image_embedding/providers/image_embedding_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const ImageEmbeddingServiceClient>> imageEmbeddingClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<ImageEmbeddingServiceClient>(ref, core::connection::imageEmbeddingChannelProvider, core::connection::plugin_worker::kImageEmbedding);
    },
    {.name = "imageEmbeddingClientProvider"});

}  // namespace features::plugin_manager
