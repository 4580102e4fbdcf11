/*
 * Binds the voice identity provider to the gRPC gateway, which readers get unless the provider is
 * overridden.
 */
#include "features/account/identity/domain/voice_identity_gateway.h"

namespace features::identity {

const core::state::Provider<std::shared_ptr<VoiceIdentityGateway>> voiceIdentityGatewayProvider(
    [](core::state::Ref&) { return makeVoiceIdentityGrpcGateway(); }, {.name = "voiceIdentityGatewayProvider"});

}  // namespace features::identity
