#pragma once

// The speech recognition plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/speech_plugins/asr_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const ASRServiceClient>> asrClientProvider;

}  // namespace features::plugin_manager
