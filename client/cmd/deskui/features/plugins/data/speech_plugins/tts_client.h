#pragma once

// The speech synthesis worker's service on its LocalPluginClient (header "41"). Synthesize is a
// server stream opened with one request; it lasts until the worker ends it or the caller drops it.

#include <memory>

#include "core/connection/rpc_stream.h"
#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/tts/tts.pb.h"

namespace features::plugin_manager {

namespace tts_pb = ::vantrel::client::plugins::tts;

namespace tts_methods {
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
inline constexpr ServerStreamMethod<tts_pb::SynthesizeRequest, tts_pb::SynthesizeResponse> kSynthesize{
    "/vantrel.client.plugins.tts.TTSService/Synthesize"};
inline constexpr UnaryMethod<tts_pb::GetModelsRequest, tts_pb::GetModelsResponse> kGetModels{
    "/vantrel.client.plugins.tts.TTSService/GetModels"};
inline constexpr UnaryMethod<tts_pb::GetVoicesRequest, tts_pb::GetVoicesResponse> kGetVoices{
    "/vantrel.client.plugins.tts.TTSService/GetVoices"};
inline constexpr UnaryMethod<tts_pb::GetSupportedLanguagesRequest, tts_pb::GetSupportedLanguagesResponse>
    kGetSupportedLanguages{"/vantrel.client.plugins.tts.TTSService/GetSupportedLanguages"};
inline constexpr UnaryMethod<tts_pb::GetSupportedEmotionsRequest, tts_pb::GetSupportedEmotionsResponse>
    kGetSupportedEmotions{"/vantrel.client.plugins.tts.TTSService/GetSupportedEmotions"};
}  // namespace tts_methods

class TTSServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  // Destroying the stream cancels the synthesis.
  [[nodiscard]] std::unique_ptr<core::connection::ServerStream> synthesize(
      tts_pb::SynthesizeRequest request, core::connection::StreamHandlers<tts_pb::SynthesizeResponse> handlers) const {
    return client_->serverStream(tts_methods::kSynthesize, std::move(request), std::move(handlers));
  }
  [[nodiscard]] QCoro::Task<tts_pb::GetModelsResponse> getModels(tts_pb::GetModelsRequest request) const {
    return localPluginUnary(client_, tts_methods::kGetModels, std::move(request), kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<tts_pb::GetVoicesResponse> getVoices(tts_pb::GetVoicesRequest request) const {
    return localPluginUnary(client_, tts_methods::kGetVoices, std::move(request), kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<tts_pb::GetSupportedLanguagesResponse> getSupportedLanguages(
      tts_pb::GetSupportedLanguagesRequest request) const {
    return localPluginUnary(client_, tts_methods::kGetSupportedLanguages, std::move(request), kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<tts_pb::GetSupportedEmotionsResponse> getSupportedEmotions(
      tts_pb::GetSupportedEmotionsRequest request) const {
    return localPluginUnary(client_, tts_methods::kGetSupportedEmotions, std::move(request), kLocalPluginCallTimeout);
  }
};

}  // namespace features::plugin_manager
