/*
 * Defines the provider whose value is whatever processComposerServices returns, without reading
 * any other provider.
 */
#include "features/agent/workbench/presentation/composer/composer_services.h"

namespace features::agent {

const core::state::Provider<ComposerServices> composerServicesProvider(
    [](core::state::Ref&) { return processComposerServices(); }, {.name = "composerServicesProvider"});

}  // namespace features::agent
