/*
 * Converts between the diarization worker's messages and the client's models by copying field by
 * field. Enum values cross by number, which the assertions below make sound, and a reported error
 * is mapped beside the values instead of replacing them.
 */
#include "features/plugins/data/speech_plugins/diarization_wire.h"

#include "core/services/public_failure_wire.h"

namespace features::plugin_manager::diarization_wire {

// extractRequestToWire casts the format straight to the wire enum, so a renumbering on either side
// has to stop the build here. A new named format needs its own line.
static_assert(static_cast<int>(DiarizationAudioFormat::pcmS16le) == diarization_pb::AUDIO_FORMAT_PCM_S16LE);
static_assert(static_cast<int>(DiarizationAudioFormat::wav) == diarization_pb::AUDIO_FORMAT_WAV);
static_assert(static_cast<int>(DiarizationAudioFormat::mp3) == diarization_pb::AUDIO_FORMAT_MP3);
static_assert(static_cast<int>(DiarizationAudioFormat::oggOpus) == diarization_pb::AUDIO_FORMAT_OGG_OPUS);
static_assert(static_cast<int>(DiarizationAudioFormat::flac) == diarization_pb::AUDIO_FORMAT_FLAC);

DiarizationModels modelsFromWire(const diarization_pb::GetDiarizationModelsResponse& response) {
  DiarizationModels out;
  // Presence of the error decides, not its code, and the remaining fields are still read.
  if (response.has_error()) {
    out.error = core::services::safePublicMessage(response.error());
  }
  out.models.reserve(response.models_size());
  for (const auto& wire : response.models()) {
    // With no definition sent, this is protobuf's default instance, so its texts read as empty and
    // recommended as false.
    const auto& d = wire.definition();
    out.models.push_back(DiarizationModelInfo{QString::fromStdString(d.model_id()),
                                              QString::fromStdString(d.display_name()),
                                              QString::fromStdString(d.description()),
                                              QString::fromStdString(d.parameter_size_label()), d.recommended(),
                                              wire.embedding_dimension()});
  }
  return out;
}

diarization_pb::ExtractEmbeddingRequest extractRequestToWire(const DiarizationExtractRequest& request) {
  diarization_pb::ExtractEmbeddingRequest wire;
  wire.set_request_id(request.requestId.toStdString());
  // The byte array is copied with its length, so zero bytes inside the audio survive.
  wire.set_audio_data(request.audioData.toStdString());
  wire.set_sample_rate_hz(request.sampleRateHz);
  wire.set_channels(request.channels);
  // A number without a name on the client side passes through unchanged, for example 11 stays 11.
  wire.set_audio_format(static_cast<diarization_pb::AudioFormat>(request.audioFormat));
  return wire;
}

DiarizationEmbedding embeddingFromWire(const diarization_pb::ExtractEmbeddingResponse& response) {
  DiarizationEmbedding out;
  if (response.has_error()) {
    out.error = core::services::safePublicMessage(response.error());
  }
  out.requestId = QString::fromStdString(response.request_id());
  out.embedding.assign(response.embedding().begin(), response.embedding().end());
  // Taken as the worker reports it, not computed from the number of values copied above.
  out.dimension = response.dimension();
  out.processingTimeMs = response.processing_time_ms();
  out.modelName = QString::fromStdString(response.model_name());
  return out;
}

}  // namespace features::plugin_manager::diarization_wire
