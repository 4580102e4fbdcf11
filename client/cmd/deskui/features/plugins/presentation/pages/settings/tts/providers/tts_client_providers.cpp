/*
 * Provides the client for the speech synthesis worker, built by the shared pluginServiceClient
 * helper from that worker's channel and identifier; readers must be ready for a null pointer.
 */
#include "features/plugins/presentation/pages/settings/tts/providers/tts_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const TTSServiceClient>> ttsClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<TTSServiceClient>(ref, core::connection::ttsChannelProvider, core::connection::plugin_worker::kTts);
    },
    {.name = "ttsClientProvider"});

}  // namespace features::plugin_manager
