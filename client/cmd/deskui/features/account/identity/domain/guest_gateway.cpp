/*
 * Supplies the guest gateway through a state provider, which builds the gRPC implementation from
 * its factory function.
 */
#include "features/account/identity/domain/guest_gateway.h"

namespace features::identity {

const core::state::Provider<std::shared_ptr<ProfileGuestGateway>> profileGuestGatewayProvider(
    [](core::state::Ref&) { return makeProfileGuestGrpcGateway(); }, {.name = "profileGuestGatewayProvider"});

}  // namespace features::identity
