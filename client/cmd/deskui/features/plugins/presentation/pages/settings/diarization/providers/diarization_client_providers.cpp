/*
 * Defines the provider of the diarization client by combining the diarization channel provider
 * with the worker's identifier in the shared pluginServiceClient helper, so dependents read one
 * shared, read-only client.
 */
#include "features/plugins/presentation/pages/settings/diarization/providers/diarization_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const DiarizationServiceClient>> diarizationClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<DiarizationServiceClient>(ref, core::connection::diarizationChannelProvider, core::connection::plugin_worker::kDiarization);
    },
    {.name = "diarizationClientProvider"});

}  // namespace features::plugin_manager
