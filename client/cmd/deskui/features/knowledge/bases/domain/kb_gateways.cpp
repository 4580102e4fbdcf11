/*
 * Binds the file and ingest gateways to their gRPC implementations, each made by its provider's
 * callback, so code reading a provider depends only on the interface.
 */
#include "features/knowledge/bases/domain/kb_gateways.h"

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<KBFileGateway>> kbFileGatewayProvider(
    [](core::state::Ref&) { return makeGrpcKBFileGateway(); }, {.name = "kbFileGatewayProvider"});

const core::state::Provider<std::shared_ptr<KBIngestGateway>> kbIngestGatewayProvider(
    [](core::state::Ref&) { return makeGrpcKBIngestGateway(); }, {.name = "kbIngestGatewayProvider"});

}  // namespace features::knowledge_base
