#pragma once

// The speaker diarization worker's messages to and from the client's models, one mapping per call.

#include "features/plugins/domain/speech_plugins/diarization_models.h"
#include "vantrel/client/plugins/diarization/diarization.pb.h"

namespace features::plugin_manager::diarization_wire {

namespace diarization_pb = ::vantrel::client::plugins::diarization;

[[nodiscard]] DiarizationModels modelsFromWire(const diarization_pb::GetDiarizationModelsResponse& response);
[[nodiscard]] diarization_pb::ExtractEmbeddingRequest extractRequestToWire(const DiarizationExtractRequest& request);
[[nodiscard]] DiarizationEmbedding embeddingFromWire(const diarization_pb::ExtractEmbeddingResponse& response);

}  // namespace features::plugin_manager::diarization_wire
