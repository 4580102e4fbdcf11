/*
 * Calls the diarization worker and hands its answers back in the client's models. Each method
 * builds a wire request, awaits localPluginUnary on the inherited client_, and passes the answer
 * to diarization_wire. An error the worker puts inside its answer therefore comes back in the
 * model's error field.
 */
#include "features/plugins/data/speech_plugins/diarization_client.h"

#include "features/plugins/data/speech_plugins/diarization_wire.h"

namespace features::plugin_manager {

namespace diarization_pb = ::vantrel::client::plugins::diarization;

namespace diarization_methods {
inline constexpr core::connection::UnaryMethod<diarization_pb::GetDiarizationModelsRequest,
                                               diarization_pb::GetDiarizationModelsResponse>
    kGetModels{"/vantrel.client.plugins.diarization.DiarizationService/GetModels"};
inline constexpr core::connection::UnaryMethod<diarization_pb::ExtractEmbeddingRequest,
                                               diarization_pb::ExtractEmbeddingResponse>
    kExtractEmbedding{"/vantrel.client.plugins.diarization.DiarizationService/ExtractEmbedding"};
}  // namespace diarization_methods

QCoro::Task<DiarizationModels> DiarizationServiceClient::getModels() const {
  const auto response = co_await localPluginUnary(client_, diarization_methods::kGetModels,
                                                  diarization_pb::GetDiarizationModelsRequest{},
                                                  kLocalPluginCallTimeout);
  co_return diarization_wire::modelsFromWire(response);
}

// The request is held by reference, and a coroutine does not extend its lifetime. It is read while
// the wire message is built, before the call is awaited; code after the await must not rely on it.
// Extraction gets the work timeout instead of the call timeout that getModels uses.
QCoro::Task<DiarizationEmbedding> DiarizationServiceClient::extractEmbedding(
    const DiarizationExtractRequest& request) const {
  const auto response = co_await localPluginUnary(client_, diarization_methods::kExtractEmbedding,
                                                  diarization_wire::extractRequestToWire(request),
                                                  kLocalPluginWorkTimeout);
  co_return diarization_wire::embeddingFromWire(response);
}

}  // namespace features::plugin_manager
