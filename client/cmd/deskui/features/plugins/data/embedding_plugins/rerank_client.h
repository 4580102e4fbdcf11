#pragma once

// The rerank worker's service on its LocalPluginClient (header "46"). A rerank waits 30 seconds.

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/rerank/rerank.pb.h"

namespace features::plugin_manager {

namespace rerank_pb = ::vantrel::client::plugins::rerank;

namespace rerank_methods {
inline constexpr core::connection::UnaryMethod<rerank_pb::RerankRequest, rerank_pb::RerankResponse> kRerank{
    "/vantrel.client.plugins.rerank.RerankService/Rerank"};
}  // namespace rerank_methods

inline constexpr std::chrono::seconds kRerankTimeout{30};

class RerankServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<rerank_pb::RerankResponse> rerank(rerank_pb::RerankRequest request) const {
    return localPluginUnary(client_, rerank_methods::kRerank, std::move(request), kRerankTimeout);
  }
};

}  // namespace features::plugin_manager
