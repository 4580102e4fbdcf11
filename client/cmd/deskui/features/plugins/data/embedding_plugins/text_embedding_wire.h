/*
 * Declares the mappings between the text embedding messages and the pages' models, for the
 * client's calls and the tests. ToWire functions build requests and FromWire functions read
 * replies; none of them does any network work.
 */
#pragma once

// The text embedding worker's messages and the pages' models, one mapping per call; data layer only.

#include <optional>

#include "features/plugins/domain/embedding_plugins/embedding_models.h"
#include "vantrel/client/plugins/text_embedding/text_embedding.pb.h"

namespace features::plugin_manager {

namespace text_embedding_pb = ::vantrel::client::plugins::text_embedding;

[[nodiscard]] text_embedding_pb::TextEmbedRequest textEmbedRequestToWire(const TextEmbedInput& input);
[[nodiscard]] EmbeddingOutcomeView textEmbedOutcomeFromWire(const text_embedding_pb::TextEmbedResponse& response);
// None means the provider message is absent; one that is present but blank still gives a view.
[[nodiscard]] std::optional<EmbeddingProviderView> textEmbeddingProviderFromWire(
    const text_embedding_pb::GetProviderInfoResponse& response);
[[nodiscard]] text_embedding_pb::UpdateProviderRequest textEmbeddingUpdateToWire(const EmbeddingProviderConfig& config);
[[nodiscard]] EmbeddingUpdateOutcome textEmbeddingUpdateFromWire(
    const text_embedding_pb::UpdateProviderResponse& response);
// The providers come back sorted by name.
[[nodiscard]] EmbeddingMetricsView textEmbeddingMetricsFromWire(
    const text_embedding_pb::GetTextEmbeddingMetricsResponse& response);

}  // namespace features::plugin_manager
