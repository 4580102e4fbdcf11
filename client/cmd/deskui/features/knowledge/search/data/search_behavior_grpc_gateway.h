#pragma once

// The node agent's search behaviour settings. An answer is used only when it reports success with
// settings of the requested profile scope that are themselves valid.

#include "core/services/base_grpc_service.h"
#include "features/knowledge/search/domain/search_behavior.h"

namespace vantrel::facade::search {
class SearchBehaviorSettingsResponse;
class RecordSearchClickRequest;
class RecordSearchBehaviorResponse;
}

namespace features::search {

// Raises StateError "search behavior response is incomplete" or "search behavior protocol violation".
[[nodiscard]] SearchBehaviorSnapshot mapSearchBehaviorResponse(
    const vantrel::facade::search::SearchBehaviorSettingsResponse& response,
    const core::services::ProfileIdentityScope& scope);

// Raises std::invalid_argument "invalid search click reference" unless the profile id, the
// generation, the request id and the impression id are all usable as they are.
[[nodiscard]] vantrel::facade::search::RecordSearchClickRequest buildRecordSearchClickRequest(
    const QString& impressionId, const QString& requestId, const core::services::ProfileIdentityScope& scope);
// Raises StateError "search click response is incomplete" unless a click event was recorded.
void validateRecordSearchClickResponse(const vantrel::facade::search::RecordSearchBehaviorResponse& response);

class SearchBehaviorGrpcGateway final : public core::services::BaseGrpcService, public SearchBehaviorGateway {
 public:
  explicit SearchBehaviorGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<SearchBehaviorSnapshot> get(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft draft, qint64 expectedRevision, QString requestId,
                                             core::services::ProfileIdentityScope scope) override;
  QCoro::Task<qint64> clear(QString requestId, core::services::ProfileIdentityScope scope) override;
  QCoro::Task<void> recordClick(QString impressionId, QString requestId,
                                core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::search
