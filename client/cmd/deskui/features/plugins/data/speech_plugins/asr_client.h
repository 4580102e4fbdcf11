#pragma once

// The speech recognition worker's catalogue service on its LocalPluginClient (header "40").

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/asr/asr.pb.h"

namespace features::plugin_manager {

namespace asr_pb = ::vantrel::client::plugins::asr;

namespace asr_methods {
inline constexpr core::connection::UnaryMethod<asr_pb::GetASRModelsRequest, asr_pb::GetASRModelsResponse> kGetModels{
    "/vantrel.client.plugins.asr.ASRService/GetModels"};
inline constexpr core::connection::UnaryMethod<asr_pb::GetSupportedLanguagesRequest,
                                               asr_pb::GetSupportedLanguagesResponse>
    kGetSupportedLanguages{"/vantrel.client.plugins.asr.ASRService/GetSupportedLanguages"};
}  // namespace asr_methods

class ASRServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<asr_pb::GetASRModelsResponse> getModels(asr_pb::GetASRModelsRequest request) const {
    return localPluginUnary(client_, asr_methods::kGetModels, std::move(request), kLocalPluginCallTimeout);
  }
  [[nodiscard]] QCoro::Task<asr_pb::GetSupportedLanguagesResponse> getSupportedLanguages(
      asr_pb::GetSupportedLanguagesRequest request) const {
    return localPluginUnary(client_, asr_methods::kGetSupportedLanguages, std::move(request), kLocalPluginCallTimeout);
  }
};

}  // namespace features::plugin_manager
