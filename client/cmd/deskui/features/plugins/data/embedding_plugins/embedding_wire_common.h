/*
 * Converts between worker messages and domain models through templates that rely only on matching
 * field names, so two unrelated protobuf packages can use the same code. A package whose message
 * lacks one of the accessors fails to compile when it calls the template.
 */
#pragma once

// What the text and image embedding workers' messages share field for field, read once for both
// packages; each worker's own mapping calls these. Data layer only.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/services/public_failure_wire.h"
#include "features/plugins/domain/embedding_plugins/embedding_models.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::embedding_wire {

// Error and result are filled independently, so a failed answer still hands over the figures and
// the vector that came with it. Callers should check error before trusting result.
template <class EmbedResponse>
[[nodiscard]] EmbeddingOutcomeView outcomeFromWire(const EmbedResponse& response) {
  EmbeddingOutcomeView outcome;
  if (core::services::hasFailure(response)) {
    outcome.error = core::services::safePublicMessage(response.error());
  }
  // Values are given by position and must follow the member order of EmbeddingResultView.
  outcome.result = EmbeddingResultView{response.dimension(),
                                       protocol::common::fromStd(response.provider()),
                                       protocol::common::fromStd(response.model_name()),
                                       response.processing_time_us(),
                                       response.cached(),
                                       std::vector<double>(response.vector().begin(), response.vector().end())};
  return outcome;
}

template <class ProviderInfoResponse>
[[nodiscard]] std::optional<EmbeddingProviderView> providerFromWire(const ProviderInfoResponse& response) {
  // Reading an absent submessage would yield default values, so presence is checked first to tell
  // no provider from an empty one.
  if (!response.has_provider()) {
    return std::nullopt;
  }
  const auto& info = response.provider();
  // The error text is reduced to a flag here, so the view never carries the worker's wording.
  return EmbeddingProviderView{protocol::common::fromStd(info.provider()),
                               protocol::common::fromStd(info.model_name()),
                               protocol::common::fromStd(info.api_endpoint()),
                               info.dimension(),
                               info.available(),
                               !info.last_error().empty()};
}

// The request type appears only in the return type, so callers have to name it explicitly.
template <class UpdateRequest>
[[nodiscard]] UpdateRequest updateToWire(const EmbeddingProviderConfig& config) {
  UpdateRequest request;
  auto* wire = request.mutable_config();
  wire->set_provider(config.provider.toStdString());
  wire->set_model_name(config.modelName.toStdString());
  wire->set_api_endpoint(config.apiEndpoint.toStdString());
  // The key travels only when typed, so an untouched field keeps the worker's stored one.
  if (config.apiKey) {
    // An empty key counts as typed: it is sent as a present, empty field, unlike an absent one.
    wire->set_api_key(config.apiKey->toStdString());
  }
  return request;
}

// A refused update comes back as a value with success false, not as an exception.
template <class UpdateResponse>
[[nodiscard]] EmbeddingUpdateOutcome updateFromWire(const UpdateResponse& response) {
  return {response.success(), protocol::common::fromStd(response.message())};
}

}  // namespace features::plugin_manager::embedding_wire
