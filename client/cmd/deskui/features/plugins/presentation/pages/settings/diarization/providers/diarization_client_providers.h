#pragma once

// The speaker diarization plugin's service client: none while its worker does not run.

#include <memory>

#include "core/state/state.h"
#include "features/plugins/data/speech_plugins/diarization_client.h"

namespace features::plugin_manager {

extern const core::state::Provider<std::shared_ptr<const DiarizationServiceClient>> diarizationClientProvider;

}  // namespace features::plugin_manager
