/*
 * Declares the conversions that the synthesis client runs around its calls: one builds the
 * outgoing request, the others turn stream messages and catalogue answers into models.
 */
#pragma once

// The speech synthesis worker's messages to and from the client's models, one mapping per call.

#include <QList>

#include "features/plugins/domain/speech_plugins/tts_models.h"
#include "vantrel/client/plugins/tts/tts.pb.h"

namespace features::plugin_manager::tts_wire {

namespace tts_pb = ::vantrel::client::plugins::tts;

// The request's mode decides which of its item lists is sent.
[[nodiscard]] tts_pb::SynthesizeRequest synthesizeRequestToWire(const TTSSynthesizeRequest& request);
// Meant to be called once per stream message; a worker's error arrives inside the chunk.
[[nodiscard]] TTSSynthesisChunk synthesisChunkFromWire(const tts_pb::SynthesizeResponse& response);
[[nodiscard]] QList<TTSModelInfo> modelsFromWire(const tts_pb::GetModelsResponse& response);
[[nodiscard]] QList<TTSVoiceInfo> voicesFromWire(const tts_pb::GetVoicesResponse& response);
[[nodiscard]] QList<TTSLanguageInfo> languagesFromWire(const tts_pb::GetSupportedLanguagesResponse& response);
[[nodiscard]] QList<TTSEmotionInfo> emotionsFromWire(const tts_pb::GetSupportedEmotionsResponse& response);

}  // namespace features::plugin_manager::tts_wire
