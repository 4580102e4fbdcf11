#pragma once

// The speech recognition worker's catalogue service on its LocalPluginClient (header "40"), in
// the client's models.

#include <QCoro/QCoroTask>
#include <QList>

#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/speech_plugins/asr_models.h"

namespace features::plugin_manager {

class ASRServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<QList<ASRModelInfo>> getModels() const;
  [[nodiscard]] QCoro::Task<QList<ASRLanguageInfo>> getSupportedLanguages() const;
};

}  // namespace features::plugin_manager
