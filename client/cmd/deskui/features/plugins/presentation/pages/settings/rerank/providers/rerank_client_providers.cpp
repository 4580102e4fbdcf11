#include "features/plugins/presentation/pages/settings/rerank/providers/rerank_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const RerankServiceClient>> rerankClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<RerankServiceClient>(ref, core::connection::rerankChannelProvider, core::connection::plugin_worker::kRerank);
    },
    {.name = "rerankClientProvider"});

}  // namespace features::plugin_manager
