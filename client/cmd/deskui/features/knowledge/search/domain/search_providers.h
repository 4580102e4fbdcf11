#pragma once

// The state of knowledge search: the user's inputs, the search authority every answer is tied
// to, the LAN catalog and details, and the results with their paging. Whatever arrives after the
// user, the profile or the space moved on is dropped.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/knowledge/search/domain/search_gateway.h"
#include "features/knowledge/search/domain/search_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace features::search {

// The profile, and the revision and id of its active space, that results are fetched under.
struct SearchAuthority {
  core::services::ProfileIdentityScope profile;
  qint64 revision = 0;
  QString spaceId;
  friend bool operator==(const SearchAuthority&, const SearchAuthority&) = default;
};

extern const core::state::StateProvider<QString> searchQueryProvider;
extern const core::state::StateProvider<SearchScope> searchScopeProvider;
extern const core::state::StateProvider<SearchMode> searchModeProvider;
extern const core::state::StateProvider<QStringList> selectedSearchKbIdsProvider;

// None unless signed in with a settled active space read under the current scope.
extern const core::state::Provider<std::optional<SearchAuthority>> searchAuthorityProvider;

// Reset to none by every change of the authority.
extern const core::state::StateProvider<std::optional<LanSearchTarget>> selectedLanTargetProvider;

// The gateway every search call goes through; tests put one on their own connector.
extern const core::state::Provider<SearchGateway*> searchServiceProvider;

using SearchPageLoader = std::function<QCoro::Task<SearchPageResult>(SearchParams, std::shared_ptr<SearchRpcScope>)>;
extern const core::state::Provider<SearchPageLoader> searchPageLoaderProvider;

using LanCatalogLoader = std::function<QCoro::Task<LanSearchCatalog>(std::shared_ptr<SearchRpcScope>)>;
extern const core::state::Provider<LanCatalogLoader> lanCatalogLoaderProvider;
// Fails with "LAN 身份未就绪" without authority and "LAN 身份已变化" when it changed meanwhile.
extern const core::state::FutureProvider<LanSearchCatalog> lanCatalogProvider;

using LanDetailLoader = std::function<QCoro::Task<LanSearchDetail>(SearchResult, std::shared_ptr<SearchRpcScope>)>;
extern const core::state::Provider<LanDetailLoader> lanDetailLoaderProvider;

struct LanDetailKey {
  std::optional<SearchAuthority> authority;
  SearchResult hit;
  friend bool operator==(const LanDetailKey&, const LanDetailKey&) = default;
};
inline size_t qHash(const LanDetailKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.authority ? key.authority->spaceId : QString(), key.authority ? key.authority->revision : 0,
                    key.hit.fileRecordId, key.hit.chunkId);
}
// Fails with "身份已变化" unless the key's authority is the current one, before and after.
extern const core::state::Family<core::state::FutureProvider<LanSearchDetail>, LanDetailKey> lanDetailProvider;

// The knowledge bases of the filter chips: empty while signed out.
extern const core::state::FutureProvider<QList<knowledge_base::KnowledgeBase>> searchKbListProvider;

struct SearchState {
  std::optional<SearchAuthority> authority;
  bool truncated = false;
  std::optional<core::services::ProfileIdentityScope> identityScope;
  QList<SearchResult> results;
  bool isLoadingMore = false;
  bool hasMore = false;
  bool reachedDepthLimit = false;
  int totalCount = 0;
  std::optional<QString> nextPageToken;
  std::optional<QString> error;
  std::optional<SearchExecutionInfo> execution;

  friend bool operator==(const SearchState&, const SearchState&) = default;
};

class SearchResultsNotifier final : public core::state::AsyncNotifier<SearchState> {
 public:
  QCoro::Task<SearchState> build() override;
  // A first-page search from the current inputs; a failure ends in the error state.
  QCoro::Task<void> search();
  // The next page when the state allows; a failure ends in SearchState::error, results kept.
  QCoro::Task<void> loadMore();
  void clear();

 private:
  QCoro::Task<SearchPageResult> fetchPage(std::optional<QString> pageToken);
  [[nodiscard]] bool isCurrent(const std::optional<core::services::ProfileIdentityScope>& scope, quint64 generation);
  void cancelScope();

  std::shared_ptr<SearchRpcScope> rpcScope_;
  std::optional<SearchParams> params_;
  core::paging::PageCursor cursor_{QStringLiteral("search")};
  std::optional<SearchAuthority> authority_;
  quint64 generation_ = 0;
};

extern const core::state::AsyncNotifierProvider<SearchResultsNotifier> searchResultsProvider;

// A first page is being fetched; further pages do not count.
extern const core::state::Provider<bool> isSearchingProvider;

}  // namespace features::search
