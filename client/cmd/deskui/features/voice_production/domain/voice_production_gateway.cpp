/*
 * Defines the provider that hands out the pointer from defaultVoiceProductionGateway(), without
 * using the Ref it receives.
 */
#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

const core::state::Provider<VoiceProductionGateway*> voiceProductionGatewayProvider(
    [](core::state::Ref&) { return defaultVoiceProductionGateway(); }, {.name = "voiceProductionGatewayProvider"});

}  // namespace features::voice_production
