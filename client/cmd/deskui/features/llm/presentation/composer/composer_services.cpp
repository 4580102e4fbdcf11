/*
 * Makes what processComposerServices returns readable through a provider, so readers need not call
 * it themselves.
 */
#include "features/llm/presentation/composer/composer_services.h"

namespace features::llm {

const core::state::Provider<ComposerServices> composerServicesProvider(
    [](core::state::Ref&) { return processComposerServices(); }, {.name = "composerServicesProvider"});

}  // namespace features::llm
