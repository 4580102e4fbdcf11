#pragma once

// The speaker diarization worker's service on its LocalPluginClient (header "45"), in the
// client's models.

#include <QCoro/QCoroTask>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/speech_plugins/diarization_models.h"

namespace features::plugin_manager {

class DiarizationServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<DiarizationModels> getModels() const;
  // Carries the whole audio file.
  [[nodiscard]] QCoro::Task<DiarizationEmbedding> extractEmbedding(const DiarizationExtractRequest& request) const;
};

}  // namespace features::plugin_manager
