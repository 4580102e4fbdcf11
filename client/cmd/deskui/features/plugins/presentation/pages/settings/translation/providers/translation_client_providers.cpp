/*
 * Defines the provider of the translation service client by passing the translation channel
 * provider and the translation worker's constant to the shared `pluginServiceClient` helper; no
 * connection logic is written here.
 */
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"

#include "features/plugins/presentation/pages/settings/plugin_client_providers.h"

namespace features::plugin_manager {

const core::state::Provider<std::shared_ptr<const TranslationServiceClient>> translationClientProvider(
    [](core::state::Ref& ref) {
      return pluginServiceClient<TranslationServiceClient>(ref, core::connection::translationChannelProvider, core::connection::plugin_worker::kTranslation);
    },
    {.name = "translationClientProvider"});

}  // namespace features::plugin_manager
