/*
 * Passes the recognition channel provider and the worker key kAsr to the shared
 * pluginServiceClient helper, whose result is the value that readers of this provider get.
 */
#include "features/plugins/presentation/pages/settings/asr/providers/asr_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const ASRServiceClient>> asrClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<ASRServiceClient>(ref, core::connection::asrChannelProvider, core::connection::plugin_worker::kAsr);
    },
    {.name = "asrClientProvider"});

}  // namespace features::plugin_manager
