/*
 * Fetches the speech recognition worker's models and languages with one unary call each, then
 * converts the reply through asr_wire. Callers thus receive Qt lists of client models and never
 * handle protobuf messages.
 */
#include "features/plugins/data/speech_plugins/asr_client.h"

#include "features/plugins/data/speech_plugins/asr_wire.h"

namespace features::plugin_manager {

namespace asr_pb = ::vantrel::client::plugins::asr;

namespace asr_methods {
// The message names contain "ASR" but the method name in the path does not, so the path cannot be
// derived from the types.
inline constexpr core::connection::UnaryMethod<asr_pb::GetASRModelsRequest, asr_pb::GetASRModelsResponse> kGetModels{
    "/vantrel.client.plugins.asr.ASRService/GetModels"};
inline constexpr core::connection::UnaryMethod<asr_pb::GetSupportedLanguagesRequest,
                                               asr_pb::GetSupportedLanguagesResponse>
    kGetSupportedLanguages{"/vantrel.client.plugins.asr.ASRService/GetSupportedLanguages"};
}  // namespace asr_methods

QCoro::Task<QList<ASRModelInfo>> ASRServiceClient::getModels() const {
  // The request has no fields set, and kLocalPluginCallTimeout limits the wait. Conversion starts
  // only once the reply has arrived.
  const auto response = co_await localPluginUnary(client_, asr_methods::kGetModels, asr_pb::GetASRModelsRequest{},
                                                  kLocalPluginCallTimeout);
  co_return asr_wire::modelsFromWire(response);
}

QCoro::Task<QList<ASRLanguageInfo>> ASRServiceClient::getSupportedLanguages() const {
  const auto response = co_await localPluginUnary(client_, asr_methods::kGetSupportedLanguages,
                                                  asr_pb::GetSupportedLanguagesRequest{}, kLocalPluginCallTimeout);
  co_return asr_wire::languagesFromWire(response);
}

}  // namespace features::plugin_manager
