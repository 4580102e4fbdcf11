/*
 * Connects the search inputs, the LAN catalog and hit details to the search gateway, and runs
 * paged searches for the result views. A search reads the inputs, stores them as parameters,
 * fetches a page through the loader provider, and publishes the merged hits; loading more reuses
 * those parameters with the next token. The notifier's RPC scope, generation, authority and page
 * cursor are shared by these steps. Since identity or inputs can change during an await, results
 * are checked against the current authority before they are published.
 */
#include "features/knowledge/search/domain/search_providers.h"

#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/knowledge/search/data/search_rpc_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/first_task/domain/first_task_providers.h"

namespace features::search {

using core::services::ProfileIdentityScope;
using core::services::StateError;
using core::state::AsyncValue;
using core::state::Ref;

namespace {
// Throws and never returns, so code after a failed check may rely on that check, such as
// dereferencing an optional. The text is read as UTF-8.
[[noreturn]] void fail(const char* message) { throw StateError(QString::fromUtf8(message)); }
}  // namespace

// Has a value only while the profile space is settled. LAN searches, the catalog and hit details
// refuse to run without it.
const core::state::Provider<std::optional<SearchAuthority>> searchAuthorityProvider(
    [](Ref& ref) -> std::optional<SearchAuthority> {
      const auto scope = ref.watch(core::services::profileIdentityScopeProvider);
      if (!scope) return std::nullopt;
      const auto space = ref.watch(identity::profileSpaceProvider(*scope));
      // A snapshot can still belong to the previous identity scope, so its scope is compared too
      // and not just its presence.
      if (space.loading || space.switching || space.error || !space.snapshot || space.snapshot->scope != *scope) {
        return std::nullopt;
      }
      return SearchAuthority{*scope, space.snapshot->revision, space.snapshot->activeSpaceId};
    },
    {.name = "searchAuthorityProvider"});

// Watching the authority rebuilds this to no selection whenever the authority changes, so a target
// picked under one identity or space is not carried into another.
const core::state::StateProvider<std::optional<LanSearchTarget>> selectedLanTargetProvider(
    [](Ref& ref) {
      (void)ref.watch(searchAuthorityProvider);
      return std::optional<LanSearchTarget>();
    },
    {.name = "selectedLanTargetProvider", .autoDispose = true});

// The loader captures the gateway as a raw pointer without owning it, so the gateway must outlive
// any call still running.
const core::state::Provider<SearchPageLoader> searchPageLoaderProvider(
    [](Ref& ref) -> SearchPageLoader {
      auto* service = ref.watch(searchServiceProvider);
      return [service](SearchParams params, std::shared_ptr<SearchRpcScope> scope) {
        return service->search(std::move(scope), std::move(params));
      };
    },
    {.name = "searchPageLoaderProvider"});

const core::state::Provider<LanCatalogLoader> lanCatalogLoaderProvider(
    [](Ref& ref) -> LanCatalogLoader {
      auto* service = ref.watch(searchServiceProvider);
      return [service](std::shared_ptr<SearchRpcScope> scope) { return service->listLanTargets(std::move(scope)); };
    },
    {.name = "lanCatalogLoaderProvider"});

// The authority is watched, so a change of it loads the catalog again; the loader is only read.
const core::state::FutureProvider<LanSearchCatalog> lanCatalogProvider(
    [](Ref& ref) -> QCoro::Task<LanSearchCatalog> {
      const auto authority = ref.watch(searchAuthorityProvider);
      if (!authority) fail("LAN 身份未就绪");
      auto scope = SearchRpcScope::create();
      // Registered before the await, so that disposal or a rebuild during the call cancels it.
      ref.onDispose([scope] { scope->cancel(); });
      const auto load = ref.read(lanCatalogLoaderProvider);
      auto alive = ref.token();
      auto catalog = co_await load(scope);
      // The answer may arrive after a rebuild or under another authority. Both are checked, so a
      // catalog of an earlier identity is never returned as the present one.
      if (!alive.isCurrent() || ref.read(searchAuthorityProvider) != authority) fail("LAN 身份已变化");
      co_return catalog;
    },
    {.name = "lanCatalogProvider", .autoDispose = true});

const core::state::Provider<LanDetailLoader> lanDetailLoaderProvider(
    [](Ref& ref) -> LanDetailLoader {
      auto* service = ref.watch(searchServiceProvider);
      auto alive = ref.token();
      // The Ref stays usable for reads while this provider lives.
      auto holder = std::make_shared<Ref>(ref);
      return [service, alive, holder](SearchResult hit, std::shared_ptr<SearchRpcScope> scope) {
        // Captured when the call starts. The callback below compares later reads with this value,
        // which lets the gateway ask during the call whether the authority still holds.
        const auto authority = holder->read(searchAuthorityProvider);
        std::function<bool()> isCurrent = [alive, holder, authority] {
          // The order matters: the held Ref may be read only while the provider lives, so liveness
          // is tested first.
          return alive.isAlive() && holder->read(searchAuthorityProvider) == authority;
        };
        return service->getLanDetail(std::move(hit), std::move(scope), std::move(isCurrent));
      };
    },
    {.name = "lanDetailLoaderProvider"});

// The key carries the authority its hit was found under, which ties the detail to that identity as
// well as to the hit.
const core::state::Family<core::state::FutureProvider<LanSearchDetail>, LanDetailKey> lanDetailProvider(
    [](Ref& ref, const LanDetailKey& key) -> QCoro::Task<LanSearchDetail> {
      const auto authority = ref.watch(searchAuthorityProvider);
      // A key from an earlier authority fails here, before any call is made.
      if (!authority || authority != key.authority) fail("身份已变化");
      auto scope = SearchRpcScope::create();
      ref.onDispose([scope] { scope->cancel(); });
      const auto load = ref.read(lanDetailLoaderProvider);
      auto alive = ref.token();
      auto detail = co_await load(key.hit, scope);
      if (!alive.isCurrent() || ref.read(searchAuthorityProvider) != key.authority) fail("身份已变化");
      co_return detail;
    },
    {.name = "lanDetailProvider", .autoDispose = true});

const core::state::FutureProvider<QList<knowledge_base::KnowledgeBase>> searchKbListProvider(
    [](Ref& ref) -> QCoro::Task<QList<knowledge_base::KnowledgeBase>> {
      const auto gateway = ref.read(knowledge_base::knowledgeBaseGatewayProvider);
      co_return co_await gateway->listKnowledgeBases();
    },
    {.name = "searchKbListProvider", .autoDispose = true, .sessionScoped = true});

// Covers a new search only. Loading a further page publishes data with isLoadingMore set, so this
// stays false then.
const core::state::Provider<bool> isSearchingProvider(
    [](Ref& ref) { return ref.watch(searchResultsProvider).isLoading(); },
    {.name = "isSearchingProvider", .autoDispose = true});

// Can be called with no scope present. A running call holds its own shared reference, so dropping
// this one does not destroy the scope under it.
void SearchResultsNotifier::cancelScope() {
  if (rpcScope_) rpcScope_->cancel();
  rpcScope_.reset();
}

QCoro::Task<SearchState> SearchResultsNotifier::build() {
  cancelScope();
  // Any change of these resets the results and cancels the call in progress; nothing is searched
  // again until search() is called.
  (void)ref().watch(core::services::profileIdentityScopeProvider);
  (void)ref().watch(searchAuthorityProvider);
  (void)ref().watch(searchQueryProvider);
  (void)ref().watch(searchScopeProvider);
  (void)ref().watch(searchModeProvider);
  (void)ref().watch(selectedSearchKbIdsProvider);
  (void)ref().watch(selectedLanTargetProvider);
  // With no parameters a later fetchPage fails, and the raised generation makes isCurrent false
  // for a search or page still in flight, so its outcome is dropped.
  params_.reset();
  cursor_.restart();
  ++generation_;
  co_return SearchState{};
}

// Tells whether an awaited outcome may still be published. Liveness comes first because the reads
// need a living notifier. The generation catches a newer search, a clear or a rebuild; the
// authority and identity scope are read afresh to catch a change of either.
bool SearchResultsNotifier::isCurrent(const std::optional<ProfileIdentityScope>& scope, quint64 generation) {
  return token().isAlive() && generation == generation_ && ref().read(searchAuthorityProvider) == authority_ &&
         ref().read(core::services::profileIdentityScopeProvider) == scope;
}

QCoro::Task<SearchPageResult> SearchResultsNotifier::fetchPage(std::optional<QString> pageToken) {
  // Keeps this notifier, which may go meanwhile, until the method ends.
  const auto kept = token();
  if (!params_) fail("搜索上下文已失效");
  // Parameters and authority are copied before the await, because build() or clear() may reset the
  // members while the call runs.
  const auto params = *params_;
  const auto authority = authority_;
  const auto load = ref().read(searchPageLoaderProvider);
  auto page = co_await load(params.copyWith(pageToken), rpcScope_);
  // Each LAN hit must name the active space, the requested target and the LAN source, and carry no
  // source path. One mismatch rejects the whole page: with space s1 active, a single hit from s2
  // is enough.
  if (params.scope == SearchScope::lan) {
    for (const auto& hit : page.hits) {
      if (!authority || hit.spaceId != authority->spaceId || hit.lanTarget != params.lanTarget ||
          hit.source != SearchResultSource::lan || !hit.sourcePath.isEmpty()) {
        fail("LAN 搜索响应身份冲突");
      }
    }
  }
  co_return page;
}

QCoro::Task<void> SearchResultsNotifier::search() {
  // Keeps this notifier, which goes once no page watches it, until the search ends.
  const auto alive = token();
  // The previous call is cancelled before its scope is replaced; afterwards this notifier would
  // have no handle on it.
  cancelScope();
  auto scope = SearchRpcScope::create();
  rpcScope_ = scope;
  ref().onDispose([scope] { scope->cancel(); });

  const auto query = ref().read(searchQueryProvider);
  const auto identity = ref().read(core::services::profileIdentityScopeProvider);
  if (query.trimmed().isEmpty() || !identity) {
    setState(AsyncValue<SearchState>::data(SearchState{}));
    co_return;
  }
  // The number is kept locally and compared after the await, so a search started in the meantime
  // makes this one stale.
  const auto generation = ++generation_;
  setState(AsyncValue<SearchState>::loading());
  try {
    const auto searchScope = ref().read(searchScopeProvider);
    // Stored in the member because isCurrent() and fetchPage() compare against it, for this page
    // and for those loaded later.
    authority_ = ref().read(searchAuthorityProvider);
    const auto target = ref().read(selectedLanTargetProvider);
    if (searchScope == SearchScope::knowledgeNetwork) fail("搜索目标未就绪");
    if (searchScope == SearchScope::lan) {
      if (!authority_ || !target) fail("搜索目标未就绪");
      const auto catalog = ref().read(lanCatalogProvider);
      const auto& entries = catalog.valueOrNone();
      // The target must equal a listed entry in full, digest included. A catalog that is reloading
      // or failed does not count, even if it still holds entries.
      const bool listed = entries && !catalog.isLoading() && !catalog.hasError() &&
                          std::any_of(entries->entries.cbegin(), entries->entries.cend(),
                                      [&](const LanSearchEntry& e) { return e.target == *target; });
      if (!listed) fail("搜索目标未就绪");
    }
    SearchParams params;
    // A target still selected from an earlier LAN search is left out for other scopes; likewise
    // the knowledge base ids below are sent for local searches only.
    params.lanTarget = searchScope == SearchScope::lan ? target : std::nullopt;
    // Sent as typed; trimming above only decides whether the query is blank.
    params.query = query;
    params.scope = searchScope;
    params.mode = ref().read(searchModeProvider);
    params.knowledgeBaseIds = searchScope == SearchScope::local ? ref().read(selectedSearchKbIdsProvider) : QStringList();
    // Must be set before fetchPage(), which fails without it. No page token is stored, so passing
    // none below asks for the first page.
    params_ = params;
    // Forgets the tokens of the previous search, which could otherwise make this search's tokens
    // look repeated.
    cursor_.restart();

    const auto page = co_await fetchPage(std::nullopt);
    if (!alive.isAlive() || !isCurrent(identity, generation)) co_return;
    // A token that does not advance throws here, so the search ends in the error state and none of
    // the page is shown.
    acceptSearchToken(page.nextPageToken, cursor_);
    // Merging into an empty list still matters: it drops repeats within the page and fails on
    // conflicting ones.
    auto merged = mergeSearchHits({}, page.hits);
    if (!page.hits.isEmpty()) {
      auto& progress = ref().read(first_task::firstTaskProgressControllerProvider.notifier());
      (void)progress.markSearchSucceeded();
    }
    SearchState next;
    next.authority = authority_;
    next.truncated = page.truncated;
    next.identityScope = identity;
    next.results = std::move(merged);
    // 50 hits with token p2 leave more to load; 1000 hits end paging even when a token came along.
    next.hasMore = page.hasMore() && page.hits.size() < kSearchDepthLimit;
    next.reachedDepthLimit = page.hits.size() >= kSearchDepthLimit;
    next.totalCount = page.totalCount;
    next.nextPageToken = page.nextPageToken;
    next.execution = page.execution;
    setState(AsyncValue<SearchState>::data(std::move(next)));
  } catch (...) {
    // The failure of a superseded search, such as a cancelled call, is dropped so that it cannot
    // overwrite newer state.
    if (alive.isAlive() && isCurrent(identity, generation)) setState(AsyncValue<SearchState>::error(std::current_exception()));
  }
}

QCoro::Task<void> SearchResultsNotifier::loadMore() {
  const auto alive = token();
  const auto current = state().valueOrNone();
  // The isLoadingMore test keeps a second call from fetching the same page twice. Results found
  // under another identity scope are not extended.
  if (!current || current->isLoadingMore || !current->hasMore || current->reachedDepthLimit || !current->identityScope ||
      ref().read(core::services::profileIdentityScopeProvider) != current->identityScope) {
    co_return;
  }
  // Taken without raising it: a further page belongs to the running search, and a new search makes
  // it stale.
  const auto generation = generation_;
  auto loading = *current;
  loading.isLoadingMore = true;
  // Published as data and not as loading, so the hits already found stay visible.
  setState(AsyncValue<SearchState>::data(loading));
  try {
    const auto page = co_await fetchPage(current->nextPageToken);
    if (!alive.isAlive() || !isCurrent(current->identityScope, generation)) co_return;
    acceptSearchToken(page.nextPageToken, cursor_);
    // LAN pages must all report the total and truncation of the first one; a difference means the
    // listing changed between pages. For other scopes the latest total is simply taken over.
    if (params_ && params_->scope == SearchScope::lan &&
        (page.totalCount != current->totalCount || page.truncated != current->truncated)) {
      fail("LAN 分页快照发生漂移");
    }
    auto merged = mergeSearchHits(current->results, page.hits);
    const bool reached = merged.size() >= kSearchDepthLimit;
    // For example, 980 hits plus 50 new ones make 1030, which is cut to 1000 and ends paging
    // whatever token came back.
    if (reached) merged = merged.mid(0, kSearchDepthLimit);
    auto next = *current;
    next.isLoadingMore = false;
    next.results = std::move(merged);
    next.hasMore = page.hasMore() && !reached;
    next.reachedDepthLimit = reached;
    next.totalCount = page.totalCount;
    next.nextPageToken = page.nextPageToken;
    next.error.reset();
    setState(AsyncValue<SearchState>::data(std::move(next)));
  } catch (...) {
    if (alive.isAlive() && isCurrent(current->identityScope, generation)) {
      // Starts from the state before the call, so the earlier hits survive the failure. Without
      // hasMore and a token the guard above refuses further pages until a new search.
      auto next = *current;
      next.isLoadingMore = false;
      next.hasMore = false;
      next.nextPageToken.reset();
      next.error = core::services::publicErrorMessage(std::current_exception());
      setState(AsyncValue<SearchState>::data(std::move(next)));
    }
  }
}

// Empties the results but leaves query, scope and mode as they are. Raising the generation drops a
// page that is still on its way.
void SearchResultsNotifier::clear() {
  cancelScope();
  ++generation_;
  params_.reset();
  cursor_.restart();
  setState(AsyncValue<SearchState>::data(SearchState{}));
}

}  // namespace features::search

namespace features::search {

// Used further up only inside functions that run when a provider is read, so the place of these
// definitions in the file does not matter as long as nothing is read during static initialisation.
const core::state::StateProvider<QString> searchQueryProvider([](core::state::Ref&) { return QString(); },
                                                              {.name = "searchQueryProvider"});

const core::state::StateProvider<SearchScope> searchScopeProvider([](core::state::Ref&) { return SearchScope::local; },
                                                                  {.name = "searchScopeProvider"});

const core::state::StateProvider<SearchMode> searchModeProvider([](core::state::Ref&) { return SearchMode::hybrid; },
                                                                {.name = "searchModeProvider"});

// An empty list means all knowledge bases, not none.
const core::state::StateProvider<QStringList> selectedSearchKbIdsProvider(
    [](core::state::Ref&) { return QStringList(); }, {.name = "selectedSearchKbIdsProvider"});

// Hands out the address of the shared gateway; the users of this pointer do not own it.
const core::state::Provider<SearchGateway*> searchServiceProvider(
    [](core::state::Ref&) { return &nodeAgentSearchGateway(); }, {.name = "searchServiceProvider"});

// Disposed once nothing watches it, which is why the notifier's coroutines hold a token across
// their awaits.
const core::state::AsyncNotifierProvider<SearchResultsNotifier> searchResultsProvider({.name = "searchResultsProvider",
                                                                                       .autoDispose = true});

}  // namespace features::search
