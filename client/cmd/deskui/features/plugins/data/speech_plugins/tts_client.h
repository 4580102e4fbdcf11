#pragma once

// The speech synthesis worker's service on its LocalPluginClient (header "41"), in the client's
// models. Synthesize is a server stream opened with one request; it lasts until the worker ends
// it or the caller drops it.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

#include "core/connection/rpc_stream.h"
#include "features/plugins/data/local_plugin_call.h"
#include "features/plugins/domain/speech_plugins/tts_models.h"

namespace features::plugin_manager {

class TTSServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  // Destroying the stream cancels the synthesis.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> synthesize(
      const TTSSynthesizeRequest& request, core::connection::StreamHandlers<TTSSynthesisChunk> handlers) const;
  [[nodiscard]] QCoro::Task<QList<TTSModelInfo>> getModels() const;
  [[nodiscard]] QCoro::Task<QList<TTSVoiceInfo>> getVoices() const;
  [[nodiscard]] QCoro::Task<QList<TTSLanguageInfo>> getSupportedLanguages() const;
  [[nodiscard]] QCoro::Task<QList<TTSEmotionInfo>> getSupportedEmotions() const;
};

}  // namespace features::plugin_manager
