/*
 * Defines the provider that hands views the process-wide download gateway; it depends on no other
 * provider.
 */
#include "features/agent/workbench/domain/gateways/reference_download_gateway.h"

namespace features::agent {

const core::state::Provider<std::shared_ptr<ReferenceDownloadGateway>> referenceDownloadGatewayProvider(
    [](core::state::Ref&) { return processReferenceDownloadGateway(); }, {.name = "referenceDownloadGatewayProvider"});

}  // namespace features::agent
