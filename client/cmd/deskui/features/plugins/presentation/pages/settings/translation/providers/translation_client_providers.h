#pragma once

// The translation plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/embedding_plugins/translation_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const TranslationServiceClient>> translationClientProvider;

}  // namespace features::plugin_manager
