#pragma once

// What knowledge search asks of the node agent, in the search models. Every call belongs to a
// SearchRpcScope (the group a cancel ends together).

#include "features/knowledge/search/domain/search_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace features::search {

class SearchRpcScope;

class SearchGateway {
 public:
  virtual ~SearchGateway() = default;
  // Without a scope the call gets one of its own.
  virtual QCoro::Task<SearchPageResult> search(std::shared_ptr<SearchRpcScope> scope, SearchParams params) = 0;
  virtual QCoro::Task<LanSearchCatalog> listLanTargets(std::shared_ptr<SearchRpcScope> scope) = 0;
  virtual QCoro::Task<LanSearchDetail> getLanDetail(SearchResult hit, std::shared_ptr<SearchRpcScope> scope,
                                                    std::function<bool()> isCurrent) = 0;
};

// The node agent's gateway (the data layer's).
[[nodiscard]] SearchGateway& nodeAgentSearchGateway();

}  // namespace features::search
