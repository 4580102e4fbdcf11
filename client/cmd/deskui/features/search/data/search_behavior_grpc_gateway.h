#pragma once

// The node agent's search behaviour settings. An answer is used only when it reports success with
// settings of the requested profile scope that are themselves valid.

#include "core/services/base_grpc_service.h"
#include "features/search/domain/search_behavior.h"

namespace vantrel::facade::search {
class SearchBehaviorSettingsResponse;
}

namespace features::search {

// Raises StateError "search behavior response is incomplete" or "search behavior protocol violation".
[[nodiscard]] SearchBehaviorSnapshot mapSearchBehaviorResponse(
    const vantrel::facade::search::SearchBehaviorSettingsResponse& response,
    const core::services::ProfileIdentityScope& scope);

class SearchBehaviorGrpcGateway final : public core::services::BaseGrpcService, public SearchBehaviorGateway {
 public:
  explicit SearchBehaviorGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<SearchBehaviorSnapshot> get(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft draft, qint64 expectedRevision, QString requestId,
                                             core::services::ProfileIdentityScope scope) override;
  QCoro::Task<qint64> clear(QString requestId, core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::search
