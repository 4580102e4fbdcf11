#pragma once

// The node agent's knowledge search. Nothing it answers is used before every rule holds: one
// broken rule fails the whole call with a short message, and nothing partial is returned.

#include "core/services/base_grpc_service.h"
#include "features/knowledge/search/data/search_rpc_scope.h"
#include "features/knowledge/search/domain/search_gateway.h"
#include "features/knowledge/search/domain/search_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantrel::facade::knowledge {
class LANSearchTarget;
class SearchRequest;
class SearchResponse;
class SearchExecutionInfo;
class SearchHit;
}  // namespace vantrel::facade::knowledge

namespace features::search {

inline constexpr char kSearchServiceUnavailable[] = "gRPC service unavailable";

// Fails with "LAN 目录引用非法" for an invalid target.
[[nodiscard]] LanSearchTarget fromLanTarget(const vantrel::facade::knowledge::LANSearchTarget& target);
[[nodiscard]] vantrel::facade::knowledge::LANSearchTarget toLanTarget(const LanSearchTarget& target);

class SearchGrpcService final : public core::services::BaseGrpcService, public SearchGateway {
 public:
  explicit SearchGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static SearchGrpcService& instance();

  // Fails with "搜索范围与目标不一致" when scope and target disagree.
  [[nodiscard]] static vantrel::facade::knowledge::SearchRequest buildRequest(const SearchParams& params);
  [[nodiscard]] SearchPageResult toSearchPageResult(const vantrel::facade::knowledge::SearchResponse& response) const;
  [[nodiscard]] static SearchExecutionInfo toSearchExecution(const vantrel::facade::knowledge::SearchExecutionInfo& info);
  [[nodiscard]] static SearchResult toSearchResult(const vantrel::facade::knowledge::SearchHit& hit);

  QCoro::Task<SearchPageResult> search(std::shared_ptr<SearchRpcScope> scope, SearchParams params) override;

  // The LAN calls do not map transport failures: the views show one fixed text for any failure.
  QCoro::Task<LanSearchCatalog> listLanTargets(std::shared_ptr<SearchRpcScope> scope) override;
  QCoro::Task<LanSearchDetail> getLanDetail(SearchResult hit, std::shared_ptr<SearchRpcScope> scope,
                                            std::function<bool()> isCurrent) override;
};

}  // namespace features::search
