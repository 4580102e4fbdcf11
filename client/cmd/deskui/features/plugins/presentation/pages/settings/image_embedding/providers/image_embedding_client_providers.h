#pragma once

// The image embedding plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/embedding_plugins/image_embedding_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const ImageEmbeddingServiceClient>> imageEmbeddingClientProvider;

}  // namespace features::plugin_manager
