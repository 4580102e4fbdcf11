#pragma once

// The speech recognition worker's catalogue answers as the client's models, one mapping per call.

#include <QList>

#include "features/plugins/domain/speech_plugins/asr_models.h"
#include "vantrel/client/plugins/asr/asr.pb.h"

namespace features::plugin_manager::asr_wire {

namespace asr_pb = ::vantrel::client::plugins::asr;

[[nodiscard]] QList<ASRModelInfo> modelsFromWire(const asr_pb::GetASRModelsResponse& response);
[[nodiscard]] QList<ASRLanguageInfo> languagesFromWire(const asr_pb::GetSupportedLanguagesResponse& response);

}  // namespace features::plugin_manager::asr_wire
