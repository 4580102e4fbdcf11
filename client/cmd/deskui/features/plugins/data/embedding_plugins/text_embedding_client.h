#pragma once

// The text embedding worker's service on its LocalPluginClient (header "42").

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/text_embedding/text_embedding.pb.h"

namespace features::plugin_manager {

namespace text_embedding_pb = ::vantrel::client::plugins::text_embedding;

namespace text_embedding_methods {
using core::connection::UnaryMethod;
inline constexpr UnaryMethod<text_embedding_pb::TextEmbedRequest, text_embedding_pb::TextEmbedResponse>
    kTextEmbed{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/TextEmbed"};
inline constexpr UnaryMethod<text_embedding_pb::GetProviderInfoRequest, text_embedding_pb::GetProviderInfoResponse>
    kGetProviderInfo{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetProviderInfo"};
inline constexpr UnaryMethod<text_embedding_pb::UpdateProviderRequest, text_embedding_pb::UpdateProviderResponse>
    kUpdateProvider{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/UpdateProvider"};
inline constexpr UnaryMethod<text_embedding_pb::GetTextEmbeddingMetricsRequest,
                             text_embedding_pb::GetTextEmbeddingMetricsResponse>
    kGetMetrics{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetMetrics"};
}  // namespace text_embedding_methods

class TextEmbeddingServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<text_embedding_pb::TextEmbedResponse> textEmbed(
      text_embedding_pb::TextEmbedRequest request) const {
    return localPluginUnary(client_, text_embedding_methods::kTextEmbed, std::move(request), kLocalPluginWorkTimeout);
  }
  [[nodiscard]] QCoro::Task<text_embedding_pb::GetProviderInfoResponse> getProviderInfo(
      text_embedding_pb::GetProviderInfoRequest request) const {
    return localPluginUnary(client_, text_embedding_methods::kGetProviderInfo, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<text_embedding_pb::UpdateProviderResponse> updateProvider(
      text_embedding_pb::UpdateProviderRequest request) const {
    return localPluginUnary(client_, text_embedding_methods::kUpdateProvider, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<text_embedding_pb::GetTextEmbeddingMetricsResponse> getMetrics(
      text_embedding_pb::GetTextEmbeddingMetricsRequest request) const {
    return localPluginUnary(client_, text_embedding_methods::kGetMetrics, std::move(request),
                            kLocalPluginCallTimeout);
  }
};

}  // namespace features::plugin_manager
