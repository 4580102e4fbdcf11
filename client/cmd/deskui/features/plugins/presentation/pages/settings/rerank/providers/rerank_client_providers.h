#pragma once

// The rerank plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/embedding_plugins/rerank_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const RerankServiceClient>> rerankClientProvider;

}  // namespace features::plugin_manager
