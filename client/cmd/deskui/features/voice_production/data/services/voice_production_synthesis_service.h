#pragma once

// The node agent's VoiceProductionSynthesisService (synthesis, export) and what the speech
// synthesis facade offers (voices, languages, models). Export waits up to 600 s, the rest 30 s.

#include "features/voice_production/data/services/voice_production_service_base.h"
#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

inline constexpr std::chrono::seconds kExportDeadline{600};

class VoiceProductionSynthesisService final : public VoiceProductionServiceBase {
 public:
  explicit VoiceProductionSynthesisService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static VoiceProductionSynthesisService& instance();

  QCoro::Task<SynthesisTask> synthesizeAll(QString projectId, QString ttsModelId);
  QCoro::Task<QStringList> exportProject(QString projectId, QString exportDir);
  // The empty value at once without a channel.
  QCoro::Task<TTSCapabilities> getTTSCapabilities();
  QCoro::Task<QList<TTSModelInfo>> getTTSModels();
};

}  // namespace features::voice_production
