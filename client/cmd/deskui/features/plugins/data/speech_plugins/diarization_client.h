#pragma once

// The speaker diarization worker's service on its LocalPluginClient (header "45").

#include "features/plugins/data/local_plugin_call.h"
#include "vantrel/client/plugins/diarization/diarization.pb.h"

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

class DiarizationServiceClient final : public LocalPluginServiceClient {
 public:
  using LocalPluginServiceClient::LocalPluginServiceClient;
  [[nodiscard]] QCoro::Task<diarization_pb::GetDiarizationModelsResponse> getModels(
      diarization_pb::GetDiarizationModelsRequest request) const {
    return localPluginUnary(client_, diarization_methods::kGetModels, std::move(request), kLocalPluginCallTimeout);
  }
  // Carries the whole audio file.
  [[nodiscard]] QCoro::Task<diarization_pb::ExtractEmbeddingResponse> extractEmbedding(
      diarization_pb::ExtractEmbeddingRequest request) const {
    return localPluginUnary(client_, diarization_methods::kExtractEmbedding, std::move(request),
                            kLocalPluginWorkTimeout);
  }
};

}  // namespace features::plugin_manager
