#pragma once

// The speech synthesis plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/speech_plugins/tts_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const TTSServiceClient>> ttsClientProvider;

}  // namespace features::plugin_manager
