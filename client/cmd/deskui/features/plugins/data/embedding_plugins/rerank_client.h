#pragma once

// The rerank worker's service on its LocalPluginClient (header "46"), in the pages' own terms. A
// rerank waits 30 seconds.

#include <QCoro/QCoroTask>
#include <chrono>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/embedding_plugins/rerank_models.h"

namespace features::plugin_manager {

inline constexpr std::chrono::seconds kRerankTimeout{30};

class RerankServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<RerankOutcome> rerank(RerankInput input) const;
};

}  // namespace features::plugin_manager
