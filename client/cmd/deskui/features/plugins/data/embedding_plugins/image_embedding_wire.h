#pragma once

// The image embedding worker's messages and the pages' models, one mapping per call; data layer
// only.

#include <optional>

#include "features/plugins/domain/embedding_plugins/embedding_models.h"
#include "vantrel/client/plugins/image_embedding/image_embedding.pb.h"

namespace features::plugin_manager {

namespace image_embedding_pb = ::vantrel::client::plugins::image_embedding;

[[nodiscard]] image_embedding_pb::ImageEmbedRequest imageEmbedRequestToWire(const ImageEmbedInput& input);
[[nodiscard]] EmbeddingOutcomeView imageEmbedOutcomeFromWire(const image_embedding_pb::ImageEmbedResponse& response);
[[nodiscard]] std::optional<EmbeddingProviderView> imageEmbeddingProviderFromWire(
    const image_embedding_pb::GetProviderInfoResponse& response);
[[nodiscard]] image_embedding_pb::UpdateProviderRequest imageEmbeddingUpdateToWire(
    const EmbeddingProviderConfig& config);
[[nodiscard]] EmbeddingUpdateOutcome imageEmbeddingUpdateFromWire(
    const image_embedding_pb::UpdateProviderResponse& response);
// The page shows no per-provider figures of this worker: none are read.
[[nodiscard]] EmbeddingMetricsView imageEmbeddingMetricsFromWire(
    const image_embedding_pb::GetImageEmbeddingMetricsResponse& response);

}  // namespace features::plugin_manager
