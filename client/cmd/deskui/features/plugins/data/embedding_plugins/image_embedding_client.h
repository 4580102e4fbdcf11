#pragma once

// The image embedding worker's service on its LocalPluginClient (header "43").

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/image_embedding/image_embedding.pb.h"

namespace features::plugin_manager {

namespace image_embedding_pb = ::vantrel::client::plugins::image_embedding;

namespace image_embedding_methods {
using core::connection::UnaryMethod;
inline constexpr UnaryMethod<image_embedding_pb::ImageEmbedRequest, image_embedding_pb::ImageEmbedResponse>
    kImageEmbed{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/ImageEmbed"};
inline constexpr UnaryMethod<image_embedding_pb::GetProviderInfoRequest, image_embedding_pb::GetProviderInfoResponse>
    kGetProviderInfo{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetProviderInfo"};
inline constexpr UnaryMethod<image_embedding_pb::UpdateProviderRequest, image_embedding_pb::UpdateProviderResponse>
    kUpdateProvider{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/UpdateProvider"};
inline constexpr UnaryMethod<image_embedding_pb::GetImageEmbeddingMetricsRequest,
                             image_embedding_pb::GetImageEmbeddingMetricsResponse>
    kGetMetrics{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetMetrics"};
}  // namespace image_embedding_methods

class ImageEmbeddingServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<image_embedding_pb::ImageEmbedResponse> imageEmbed(
      image_embedding_pb::ImageEmbedRequest request) const {
    return localPluginUnary(client_, image_embedding_methods::kImageEmbed, std::move(request), kLocalPluginWorkTimeout);
  }
  [[nodiscard]] QCoro::Task<image_embedding_pb::GetProviderInfoResponse> getProviderInfo(
      image_embedding_pb::GetProviderInfoRequest request) const {
    return localPluginUnary(client_, image_embedding_methods::kGetProviderInfo, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<image_embedding_pb::UpdateProviderResponse> updateProvider(
      image_embedding_pb::UpdateProviderRequest request) const {
    return localPluginUnary(client_, image_embedding_methods::kUpdateProvider, std::move(request),
                            kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<image_embedding_pb::GetImageEmbeddingMetricsResponse> getMetrics(
      image_embedding_pb::GetImageEmbeddingMetricsRequest request) const {
    return localPluginUnary(client_, image_embedding_methods::kGetMetrics, std::move(request),
                            kLocalPluginCallTimeout);
  }
};

}  // namespace features::plugin_manager
