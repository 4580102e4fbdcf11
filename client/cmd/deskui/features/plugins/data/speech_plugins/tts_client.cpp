/*
 * Opens the synthesis stream and makes the catalogue calls of the speech synthesis worker. Callers
 * deal in the client's models: requests and answers pass through tts_wire on the way. The
 * catalogue calls are coroutines that await one answer, while synthesize returns a stream object
 * at once and delivers chunks through the caller's handlers.
 */
#include "features/plugins/data/speech_plugins/tts_client.h"
#include "core/connection/watch_reopener.h"

#include "features/plugins/data/speech_plugins/tts_wire.h"

namespace features::plugin_manager {

namespace tts_pb = ::vantrel::client::plugins::tts;

namespace tts_methods {
using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;

// The constant ties the method path to its request and answer types, and its stream or unary type
// decides which kind of call accepts it. The path is plain text that the compiler cannot check
// against the service.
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

// Wraps the caller's chunk handler in one that takes the wire message, so conversion happens once
// per message before the caller sees it. The finish handler needs no conversion and is moved
// across as it is.
std::unique_ptr<core::connection::ServerStream> TTSServiceClient::synthesize(
    const TTSSynthesizeRequest& request, core::connection::StreamHandlers<TTSSynthesisChunk> handlers) const {
  core::connection::StreamHandlers<tts_pb::SynthesizeResponse> wire;
  wire.onMessage = [onChunk = std::move(handlers.onMessage)](tts_pb::SynthesizeResponse response) {
    // The caller may leave the chunk handler empty; calling an empty std::function would throw.
    if (onChunk) {
      onChunk(tts_wire::synthesisChunkFromWire(response));
    }
  };
  wire.onFinished = std::move(handlers.onFinished);
  // The lambda borrows request and wire from this call, so it must not be kept after synthesize
  // returns. It also moves the handlers out of wire, so a second run would open a stream without
  // them.
  return core::connection::WatchReopener::openOnce(*client_, [&](const core::connection::StreamKey& key) {
    return client_->serverStream(key, tts_methods::kSynthesize, tts_wire::synthesizeRequestToWire(request),
                                 std::move(wire));
  });
}

QCoro::Task<QList<TTSModelInfo>> TTSServiceClient::getModels() const {
  const auto response =
      co_await localPluginUnary(client_, tts_methods::kGetModels, tts_pb::GetModelsRequest{}, kLocalPluginCallTimeout);
  co_return tts_wire::modelsFromWire(response);
}

QCoro::Task<QList<TTSVoiceInfo>> TTSServiceClient::getVoices() const {
  const auto response =
      co_await localPluginUnary(client_, tts_methods::kGetVoices, tts_pb::GetVoicesRequest{}, kLocalPluginCallTimeout);
  co_return tts_wire::voicesFromWire(response);
}

QCoro::Task<QList<TTSLanguageInfo>> TTSServiceClient::getSupportedLanguages() const {
  const auto response = co_await localPluginUnary(client_, tts_methods::kGetSupportedLanguages,
                                                  tts_pb::GetSupportedLanguagesRequest{}, kLocalPluginCallTimeout);
  co_return tts_wire::languagesFromWire(response);
}

QCoro::Task<QList<TTSEmotionInfo>> TTSServiceClient::getSupportedEmotions() const {
  const auto response = co_await localPluginUnary(client_, tts_methods::kGetSupportedEmotions,
                                                  tts_pb::GetSupportedEmotionsRequest{}, kLocalPluginCallTimeout);
  co_return tts_wire::emotionsFromWire(response);
}

}  // namespace features::plugin_manager
