/*
 * Carries the text embedding worker's four calls and maps their messages to the pages' models. A
 * client method builds its request, awaits localPluginUnary on client_, and passes the reply to
 * the matching FromWire function. Embedding, provider and update mappings lean mostly on the
 * shared embedding_wire helpers, while the metrics are read here. The mappings are free functions
 * without state, so they can be tested without a worker.
 */
#include "features/plugins/data/embedding_plugins/text_embedding_client.h"

#include "features/plugins/data/embedding_plugins/embedding_wire_common.h"
#include "features/plugins/data/embedding_plugins/text_embedding_wire.h"
#include "protocol/common/wire.h"

#include <algorithm>

namespace features::plugin_manager {

using protocol::common::fromStd;

namespace {

using core::connection::UnaryMethod;

// The two message types are bound to the path here, so a call with the wrong request type does not
// compile.
constexpr UnaryMethod<text_embedding_pb::TextEmbedRequest, text_embedding_pb::TextEmbedResponse> kTextEmbeddingEmbed{
    "/vantrel.client.plugins.text_embedding.TextEmbeddingService/TextEmbed"};
constexpr UnaryMethod<text_embedding_pb::GetProviderInfoRequest, text_embedding_pb::GetProviderInfoResponse>
    kTextEmbeddingGetProviderInfo{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetProviderInfo"};
constexpr UnaryMethod<text_embedding_pb::UpdateProviderRequest, text_embedding_pb::UpdateProviderResponse>
    kTextEmbeddingUpdateProvider{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/UpdateProvider"};
constexpr UnaryMethod<text_embedding_pb::GetTextEmbeddingMetricsRequest,
                      text_embedding_pb::GetTextEmbeddingMetricsResponse>
    kTextEmbeddingGetMetrics{"/vantrel.client.plugins.text_embedding.TextEmbeddingService/GetMetrics"};

}  // namespace

text_embedding_pb::TextEmbedRequest textEmbedRequestToWire(const TextEmbedInput& input) {
  text_embedding_pb::TextEmbedRequest request;
  request.set_text(input.text.toStdString());
  // The model has presence on the wire: none leaves the field unset, while a given model, even an
  // empty one, is sent.
  if (input.model) {
    request.set_model(input.model->toStdString());
  }
  // Both switches are written even when false, so the options message is present in the request.
  request.mutable_options()->set_normalize(input.normalize);
  request.mutable_options()->set_use_cache(input.useCache);
  return request;
}

EmbeddingOutcomeView textEmbedOutcomeFromWire(const text_embedding_pb::TextEmbedResponse& response) {
  return embedding_wire::outcomeFromWire(response);
}

std::optional<EmbeddingProviderView> textEmbeddingProviderFromWire(
    const text_embedding_pb::GetProviderInfoResponse& response) {
  return embedding_wire::providerFromWire(response);
}

text_embedding_pb::UpdateProviderRequest textEmbeddingUpdateToWire(const EmbeddingProviderConfig& config) {
  // The request type is named explicitly because it cannot be deduced from the config argument.
  return embedding_wire::updateToWire<text_embedding_pb::UpdateProviderRequest>(config);
}

EmbeddingUpdateOutcome textEmbeddingUpdateFromWire(const text_embedding_pb::UpdateProviderResponse& response) {
  return embedding_wire::updateFromWire(response);
}

EmbeddingMetricsView textEmbeddingMetricsFromWire(const text_embedding_pb::GetTextEmbeddingMetricsResponse& response) {
  // The values are positional and must follow the field order of EmbeddingMetricsView; the last
  // braces start the provider list empty for the loop below.
  EmbeddingMetricsView view{
      response.total_requests(), response.success_rate(), response.cache_hit_rate(), response.average_latency_ms(), {}};
  for (const auto& [name, figures] : response.provider_metrics()) {
    // The worker's error text is reduced to a flag here: "boom" becomes true and an empty text
    // false, so the text itself does not reach the view.
    view.providers.push_back({fromStd(name), figures.total_requests(), figures.success_requests(),
                              figures.average_latency_ms(), !figures.last_error().empty()});
  }
  // The wire's map has no order of its own: by name, the rows stay in place between refreshes.
  std::sort(view.providers.begin(), view.providers.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return view;
}

QCoro::Task<EmbeddingOutcomeView> TextEmbeddingServiceClient::textEmbed(TextEmbedInput input) const {
  // Embedding runs under the work timeout; the other three calls use kLocalPluginCallTimeout.
  co_return textEmbedOutcomeFromWire(
      co_await localPluginUnary(client_, kTextEmbeddingEmbed, textEmbedRequestToWire(input), kLocalPluginWorkTimeout));
}

QCoro::Task<std::optional<EmbeddingProviderView>> TextEmbeddingServiceClient::getProviderInfo() const {
  co_return textEmbeddingProviderFromWire(co_await localPluginUnary(
      client_, kTextEmbeddingGetProviderInfo, text_embedding_pb::GetProviderInfoRequest{}, kLocalPluginCallTimeout));
}

QCoro::Task<EmbeddingUpdateOutcome> TextEmbeddingServiceClient::updateProvider(EmbeddingProviderConfig config) const {
  // The config is a by-value parameter and so lives in the coroutine's frame until the call is
  // done.
  co_return textEmbeddingUpdateFromWire(co_await localPluginUnary(
      client_, kTextEmbeddingUpdateProvider, textEmbeddingUpdateToWire(config), kLocalPluginCallTimeout));
}

QCoro::Task<EmbeddingMetricsView> TextEmbeddingServiceClient::getMetrics() const {
  co_return textEmbeddingMetricsFromWire(co_await localPluginUnary(
      client_, kTextEmbeddingGetMetrics, text_embedding_pb::GetTextEmbeddingMetricsRequest{}, kLocalPluginCallTimeout));
}

}  // namespace features::plugin_manager
