#include "features/plugins/data/embedding_plugins/image_embedding_client.h"

#include "core/services/public_failure_wire.h"
#include "features/plugins/data/embedding_plugins/image_embedding_wire.h"

namespace features::plugin_manager {

namespace {

using core::connection::UnaryMethod;

constexpr UnaryMethod<image_embedding_pb::ImageEmbedRequest, image_embedding_pb::ImageEmbedResponse>
    kImageEmbeddingEmbed{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/ImageEmbed"};
constexpr UnaryMethod<image_embedding_pb::GetProviderInfoRequest, image_embedding_pb::GetProviderInfoResponse>
    kImageEmbeddingGetProviderInfo{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetProviderInfo"};
constexpr UnaryMethod<image_embedding_pb::UpdateProviderRequest, image_embedding_pb::UpdateProviderResponse>
    kImageEmbeddingUpdateProvider{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/UpdateProvider"};
constexpr UnaryMethod<image_embedding_pb::GetImageEmbeddingMetricsRequest,
                      image_embedding_pb::GetImageEmbeddingMetricsResponse>
    kImageEmbeddingGetMetrics{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetMetrics"};

QString imageEmbeddingWireText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

image_embedding_pb::ImageEmbedRequest imageEmbedRequestToWire(const ImageEmbedInput& input) {
  image_embedding_pb::ImageEmbedRequest request;
  request.set_image_data(input.imageData.toStdString());
  request.mutable_options()->set_normalize(input.normalize);
  request.mutable_options()->set_use_cache(input.useCache);
  if (input.model) {
    request.set_model(input.model->toStdString());
  }
  return request;
}

EmbeddingOutcomeView imageEmbedOutcomeFromWire(const image_embedding_pb::ImageEmbedResponse& response) {
  EmbeddingOutcomeView outcome;
  if (core::services::hasFailure(response)) {
    outcome.error = core::services::safePublicMessage(response.error());
  }
  outcome.result = EmbeddingResultView{response.dimension(),
                                       imageEmbeddingWireText(response.provider()),
                                       imageEmbeddingWireText(response.model_name()),
                                       response.processing_time_us(),
                                       response.cached(),
                                       std::vector<double>(response.vector().begin(), response.vector().end())};
  return outcome;
}

std::optional<EmbeddingProviderView> imageEmbeddingProviderFromWire(
    const image_embedding_pb::GetProviderInfoResponse& response) {
  if (!response.has_provider()) {
    return std::nullopt;
  }
  const auto& info = response.provider();
  return EmbeddingProviderView{imageEmbeddingWireText(info.provider()),
                               imageEmbeddingWireText(info.model_name()),
                               imageEmbeddingWireText(info.api_endpoint()),
                               info.dimension(),
                               info.available(),
                               !info.last_error().empty()};
}

image_embedding_pb::UpdateProviderRequest imageEmbeddingUpdateToWire(const EmbeddingProviderConfig& config) {
  image_embedding_pb::UpdateProviderRequest request;
  auto* wire = request.mutable_config();
  wire->set_provider(config.provider.toStdString());
  wire->set_model_name(config.modelName.toStdString());
  wire->set_api_endpoint(config.apiEndpoint.toStdString());
  if (config.apiKey) {
    wire->set_api_key(config.apiKey->toStdString());
  }
  return request;
}

EmbeddingUpdateOutcome imageEmbeddingUpdateFromWire(const image_embedding_pb::UpdateProviderResponse& response) {
  return {response.success(), imageEmbeddingWireText(response.message())};
}

EmbeddingMetricsView imageEmbeddingMetricsFromWire(
    const image_embedding_pb::GetImageEmbeddingMetricsResponse& response) {
  return {
      response.total_requests(), response.success_rate(), response.cache_hit_rate(), response.average_latency_ms(), {}};
}

QCoro::Task<EmbeddingOutcomeView> ImageEmbeddingServiceClient::imageEmbed(ImageEmbedInput input) const {
  co_return imageEmbedOutcomeFromWire(co_await localPluginUnary(
      client_, kImageEmbeddingEmbed, imageEmbedRequestToWire(input), kLocalPluginWorkTimeout));
}

QCoro::Task<std::optional<EmbeddingProviderView>> ImageEmbeddingServiceClient::getProviderInfo() const {
  co_return imageEmbeddingProviderFromWire(co_await localPluginUnary(
      client_, kImageEmbeddingGetProviderInfo, image_embedding_pb::GetProviderInfoRequest{}, kLocalPluginCallTimeout));
}

QCoro::Task<EmbeddingUpdateOutcome> ImageEmbeddingServiceClient::updateProvider(EmbeddingProviderConfig config) const {
  co_return imageEmbeddingUpdateFromWire(co_await localPluginUnary(
      client_, kImageEmbeddingUpdateProvider, imageEmbeddingUpdateToWire(config), kLocalPluginCallTimeout));
}

QCoro::Task<EmbeddingMetricsView> ImageEmbeddingServiceClient::getMetrics() const {
  co_return imageEmbeddingMetricsFromWire(
      co_await localPluginUnary(client_, kImageEmbeddingGetMetrics,
                                image_embedding_pb::GetImageEmbeddingMetricsRequest{}, kLocalPluginCallTimeout));
}

}  // namespace features::plugin_manager
