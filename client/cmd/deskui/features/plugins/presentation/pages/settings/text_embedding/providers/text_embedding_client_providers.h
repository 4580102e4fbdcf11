#pragma once

// The text embedding plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/embedding_plugins/text_embedding_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const TextEmbeddingServiceClient>> textEmbeddingClientProvider;

}  // namespace features::plugin_manager
