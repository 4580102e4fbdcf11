// The process-wide gateways behind the capability gateway providers.

#include "features/llm/data/services/capabilities/provider_grpc_service.h"

namespace features::llm {

ProviderGateway* processProviderGateway() { return &ProviderGrpcService::instance(); }

}  // namespace features::llm
