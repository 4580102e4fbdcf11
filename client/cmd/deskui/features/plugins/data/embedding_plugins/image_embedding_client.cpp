/*
 * Talks to the image embedding worker in three steps per call: a free function builds the request,
 * localPluginUnary() sends it, and another free function converts the answer. The conversions
 * stand apart from the client class so they can be run without a channel. Most of them hand over
 * to the templates in embedding_wire, leaving only the image request and the metrics to be mapped
 * here.
 */
#include "features/plugins/data/embedding_plugins/image_embedding_client.h"

#include "features/plugins/data/embedding_plugins/embedding_wire_common.h"
#include "features/plugins/data/embedding_plugins/image_embedding_wire.h"

namespace features::plugin_manager {

namespace {

using core::connection::UnaryMethod;

// Each path has to match the worker's service and method names exactly; the types beside it fix
// what may be sent and what is read back.
constexpr UnaryMethod<image_embedding_pb::ImageEmbedRequest, image_embedding_pb::ImageEmbedResponse>
    kImageEmbeddingEmbed{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/ImageEmbed"};
constexpr UnaryMethod<image_embedding_pb::GetProviderInfoRequest, image_embedding_pb::GetProviderInfoResponse>
    kImageEmbeddingGetProviderInfo{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetProviderInfo"};
constexpr UnaryMethod<image_embedding_pb::UpdateProviderRequest, image_embedding_pb::UpdateProviderResponse>
    kImageEmbeddingUpdateProvider{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/UpdateProvider"};
constexpr UnaryMethod<image_embedding_pb::GetImageEmbeddingMetricsRequest,
                      image_embedding_pb::GetImageEmbeddingMetricsResponse>
    kImageEmbeddingGetMetrics{"/vantrel.client.plugins.image_embedding.ImageEmbeddingService/GetMetrics"};

}  // namespace

image_embedding_pb::ImageEmbedRequest imageEmbedRequestToWire(const ImageEmbedInput& input) {
  image_embedding_pb::ImageEmbedRequest request;
  // The conversion keeps the full length of the byte array, so zero bytes inside an image do not
  // cut it short.
  request.set_image_data(input.imageData.toStdString());
  // Both options are written even when false, so the options submessage is present in each
  // request.
  request.mutable_options()->set_normalize(input.normalize);
  request.mutable_options()->set_use_cache(input.useCache);
  // Without a chosen model the field stays absent, which the receiver can tell from an empty name.
  if (input.model) {
    request.set_model(input.model->toStdString());
  }
  return request;
}

EmbeddingOutcomeView imageEmbedOutcomeFromWire(const image_embedding_pb::ImageEmbedResponse& response) {
  return embedding_wire::outcomeFromWire(response);
}

std::optional<EmbeddingProviderView> imageEmbeddingProviderFromWire(
    const image_embedding_pb::GetProviderInfoResponse& response) {
  return embedding_wire::providerFromWire(response);
}

image_embedding_pb::UpdateProviderRequest imageEmbeddingUpdateToWire(const EmbeddingProviderConfig& config) {
  // The request type is spelled out because it cannot be deduced from the config.
  return embedding_wire::updateToWire<image_embedding_pb::UpdateProviderRequest>(config);
}

EmbeddingUpdateOutcome imageEmbeddingUpdateFromWire(const image_embedding_pb::UpdateProviderResponse& response) {
  return embedding_wire::updateFromWire(response);
}

EmbeddingMetricsView imageEmbeddingMetricsFromWire(
    const image_embedding_pb::GetImageEmbeddingMetricsResponse& response) {
  // The trailing empty braces leave the per-provider list empty, whatever the response holds.
  return {
      response.total_requests(), response.success_rate(), response.cache_hit_rate(), response.average_latency_ms(), {}};
}

// The input is taken by value so the coroutine owns it, wherever the caller's copy ends up. This
// call uses the work timeout, while the other three use the call timeout.
QCoro::Task<EmbeddingOutcomeView> ImageEmbeddingServiceClient::imageEmbed(ImageEmbedInput input) const {
  co_return imageEmbedOutcomeFromWire(co_await localPluginUnary(
      client_, kImageEmbeddingEmbed, imageEmbedRequestToWire(input), kLocalPluginWorkTimeout));
}

QCoro::Task<std::optional<EmbeddingProviderView>> ImageEmbeddingServiceClient::getProviderInfo() const {
  // The request has no fields to fill; an answer without a provider ends as nullopt.
  co_return imageEmbeddingProviderFromWire(co_await localPluginUnary(
      client_, kImageEmbeddingGetProviderInfo, image_embedding_pb::GetProviderInfoRequest{}, kLocalPluginCallTimeout));
}

// The returned outcome has to be inspected, since a worker can answer the call and still report
// success as false.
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
