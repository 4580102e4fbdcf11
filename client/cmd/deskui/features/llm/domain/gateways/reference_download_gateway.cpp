/*
 * Exposes the process-wide download gateway through a provider; the shared pointer lets a reader
 * keep it alive.
 */
#include "features/llm/domain/gateways/reference_download_gateway.h"

namespace features::llm {

const core::state::Provider<std::shared_ptr<ReferenceDownloadGateway>> referenceDownloadGatewayProvider(
    [](core::state::Ref&) { return processReferenceDownloadGateway(); }, {.name = "referenceDownloadGatewayProvider"});

}  // namespace features::llm
