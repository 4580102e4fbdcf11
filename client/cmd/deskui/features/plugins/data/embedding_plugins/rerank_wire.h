#pragma once

// The rerank worker's messages and the pages' models, one mapping per call; data layer only.

#include "features/plugins/domain/embedding_plugins/rerank_models.h"
#include "vantrel/client/plugins/rerank/rerank.pb.h"

namespace features::plugin_manager {

namespace rerank_pb = ::vantrel::client::plugins::rerank;

[[nodiscard]] rerank_pb::RerankRequest rerankRequestToWire(const RerankInput& input);
[[nodiscard]] RerankOutcome rerankOutcomeFromWire(const rerank_pb::RerankResponse& response);

}  // namespace features::plugin_manager
