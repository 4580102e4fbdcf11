/*
 * Drives the search notifier and the LAN catalog and detail providers in a container whose loaders
 * are scripted. A test sets the input providers, starts a call without awaiting it, then answers
 * the oldest queued page request; draining the event loop between the steps lets coroutines and
 * rebuilds settle before the expectations run. The profile scope and the authority come from two
 * state providers, which tests change to imitate signing out or switching the space. The constants
 * and the result builders agree on profile, space and LAN target, because an answer with a foreign
 * identity is refused.
 */
#include "features/knowledge/search/domain/search_providers.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/services/state_error.h"
#include "features/first_task/domain/first_task_providers.h"

#include <gtest/gtest.h>

#include <deque>

namespace features::search {
namespace {

using core::services::ProfileIdentityScope;
using core::state::ProviderContainer;

// Counts the successful searches reported to the first-task progress. The other calls return a
// default progress, so first tasks have no influence on what a test sees.
class CountingProgress final : public first_task::FirstTaskPreferences {
 public:
  QCoro::Task<first_task::FirstTaskProgress> load() override { co_return first_task::FirstTaskProgress{}; }
  QCoro::Task<first_task::FirstTaskProgress> markImportSubmitted() override { co_return first_task::FirstTaskProgress{}; }
  QCoro::Task<first_task::FirstTaskProgress> markSearchSucceeded() override {
    ++searches;
    co_return first_task::FirstTaskProgress{};
  }
  QCoro::Task<first_task::FirstTaskProgress> markAiAnswerSucceeded() override { co_return first_task::FirstTaskProgress{}; }
  QCoro::Task<first_task::FirstTaskProgress> markResultSaved() override { co_return first_task::FirstTaskProgress{}; }
  int searches = 0;
};

// Every call waits for the test to answer it.
struct ScriptedPages {
  struct Call {
    SearchParams params;
    std::shared_ptr<core::async::Completer<SearchPageResult>> answer;
  };
  // Oldest request first. With two searches in flight, the first answer goes to the older one,
  // which is what the stale-answer test builds on.
  std::deque<Call> calls;
  SearchPageLoader loader() {
    // The loader keeps a bare pointer to this object, so the script has to outlive the container
    // that holds the loader.
    return core::async::bindFrame(
        [](auto* self, SearchParams params, std::shared_ptr<SearchRpcScope>) -> QCoro::Task<SearchPageResult> {
          auto answer = std::make_shared<core::async::Completer<SearchPageResult>>();
          // The completer is shared by the queue and the suspended coroutine, so it stays alive
          // after answer() has taken the call out of the queue.
          self->calls.push_back({std::move(params), answer});
          co_return co_await answer->future();
        },
        this);
  }
  // Needs a queued call, as front() on an empty deque is undefined. The drain at the end lets the
  // notifier take in the page before the test looks at the state.
  void answer(SearchPageResult page) {
    auto call = calls.front();
    calls.pop_front();
    call.answer->complete(std::move(page));
    core::async::drainEvents();
  }
  void fail(const QString& message) {
    auto call = calls.front();
    calls.pop_front();
    call.answer->completeError(std::make_exception_ptr(core::services::StateError(message)));
    core::async::drainEvents();
  }
};

// The target that LAN hits carry and that the fixture's catalog lists, so a search with it chosen
// finds it in the directory.
const LanSearchTarget kTarget{"peer", "kb-r", QByteArray(32, 'x')};
// Fits the other test data: its profile equals the start value of testScope, and its space id is
// the one hit() writes into results.
const SearchAuthority kAuthority{{"p1", 1}, 3, "space-1"};

inline const core::state::StateProvider<std::optional<ProfileIdentityScope>> testScope(
    [](core::state::Ref&) { return std::optional<ProfileIdentityScope>(ProfileIdentityScope{"p1", 1}); });
inline const core::state::StateProvider<std::optional<SearchAuthority>> testAuthority(
    [](core::state::Ref&) { return std::optional<SearchAuthority>(kAuthority); });

// Local and LAN hits differ in base id, source and target; a local hit leaves lanTarget as it was
// constructed.
SearchResult hit(const QString& chunk, SearchResultSource source = SearchResultSource::local) {
  SearchResult r;
  r.spaceId = "space-1";
  r.knowledgeBaseId = source == SearchResultSource::lan ? "kb-r" : "kb";
  r.fileRecordId = "f";
  r.chunkId = chunk;
  r.source = source;
  if (source == SearchResultSource::lan) r.lanTarget = kTarget;
  return r;
}

SearchPageResult page(QList<SearchResult> hits, std::optional<QString> next = std::nullopt, int total = 0) {
  SearchPageResult p;
  p.hits = std::move(hits);
  p.nextPageToken = std::move(next);
  p.totalCount = total;
  return p;
}

// Chunk ids are the running numbers, so hits(50, 50) gives "50" to "99" and pages built from
// adjoining ranges share no hit.
QList<SearchResult> hits(int from, int count) {
  QList<SearchResult> out;
  for (int i = from; i < from + count; ++i) out.append(hit(QString::number(i)));
  return out;
}

class SearchResultsTest : public ::testing::Test {
 protected:
  SearchResultsTest()
      : progress(std::make_shared<CountingProgress>()),
        container({core::services::profileIdentityScopeProvider.overrideWith([](core::state::Ref& ref) {
                     // Watching instead of reading makes the overridden provider follow the test
                     // state, so setting testScope later reaches the notifier.
                     return ref.watch(testScope);
                   }),
                   searchAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
                   searchPageLoaderProvider.overrideWithValue(pages.loader()),
                   lanCatalogLoaderProvider.overrideWithValue([](std::shared_ptr<SearchRpcScope>) -> QCoro::Task<LanSearchCatalog> {
                     co_return LanSearchCatalog{{LanSearchEntry{kTarget, "Team"}}, false};
                   }),
                   first_task::firstTaskPreferencesProvider.overrideWithValue(progress)}) {
    // The subscription keeps the results provider in use for the whole test, and the drain lets
    // its first build finish before a test sets an input.
    subscription = container.listen(searchResultsProvider, [](const core::state::AsyncValue<SearchState>&) {});
    core::async::drainEvents();
  }
  SearchResultsNotifier& notifier() { return container.read(searchResultsProvider.notifier()); }
  core::state::AsyncValue<SearchState> value() { return container.read(searchResultsProvider); }
  // The first drain matters: a changed query rebuilds the notifier to an empty state, and a
  // rebuild after search() had started would discard that search. The task is not awaited, because
  // it ends only after the test has answered the page.
  void submit(const QString& query) {
    container.read(searchQueryProvider.notifier()).setState(query);
    core::async::drainEvents();
    (void)notifier().search();
    core::async::drainEvents();
  }
  // Needs a value that holds an error. An exception of another type gives an empty string, so it
  // shows up as a text mismatch.
  QString errorText() {
    try {
      std::rethrow_exception(value().error()->exception);
    } catch (const core::services::StateError& e) {
      return e.message();
    } catch (...) {
    }
    return {};
  }

  // The order of these members matters. The container's overrides use pages and progress, so both
  // are built before it, and destruction in reverse order ends the subscription first, then the
  // container, then the script its loader points to.
  ScriptedPages pages;
  std::shared_ptr<CountingProgress> progress;
  ProviderContainer container;
  core::state::ProviderSubscription subscription;
};

// A query of blanks and a missing profile both end before the loader is called; the blank query
// leaves the default state.
TEST_F(SearchResultsTest, NothingToSearchContactsNothing) {
  submit("   ");
  EXPECT_TRUE(pages.calls.empty());
  EXPECT_EQ(value().valueOrNone(), SearchState{});
  container.read(testScope.notifier()).setState(std::nullopt);
  submit("vpn");
  EXPECT_TRUE(pages.calls.empty()) << "signed out";
}

TEST_F(SearchResultsTest, FirstPageThenPagingToTheDepthLimit) {
  container.read(selectedSearchKbIdsProvider.notifier()).setState({"kb"});
  submit("vpn");
  ASSERT_EQ(pages.calls.size(), 1U);
  EXPECT_TRUE(container.read(isSearchingProvider));
  EXPECT_EQ(pages.calls.front().params.knowledgeBaseIds, QStringList{"kb"});
  EXPECT_FALSE(pages.calls.front().params.pageToken.has_value());
  pages.answer(page(hits(0, 50), "t1", 980));
  EXPECT_FALSE(container.read(isSearchingProvider));
  EXPECT_EQ(progress->searches, 1);
  auto state = *value().valueOrNone();
  EXPECT_EQ(state.results.size(), 50);
  EXPECT_TRUE(state.hasMore);
  EXPECT_EQ(state.identityScope, (ProfileIdentityScope{"p1", 1}));

  // Pages up to 980, then one more reaches the limit and stops.
  for (int i = 1; i < 20; ++i) {
    (void)notifier().loadMore();
    (void)notifier().loadMore();  // ignored while loading
    ASSERT_EQ(pages.calls.size(), 1U);
    EXPECT_EQ(pages.calls.front().params.pageToken, QStringLiteral("t%1").arg(i));
    // The last page of the loop is shorter to stop just below the limit: 50 from the first page,
    // 18 * 50 from i = 1 to 18, and 30 for i = 19 make 980.
    const int count = i == 19 ? 30 : 50;
    pages.answer(page(hits(i * 50, count), QStringLiteral("t%1").arg(i + 1), 980));
  }
  EXPECT_EQ(value().valueOrNone()->results.size(), 980);
  (void)notifier().loadMore();
  // Of these 50 hits 20 still fit, 980 + 20 = 1000. The token "t21" is offered but not followed,
  // since the limit ends paging.
  pages.answer(page(hits(980, 50), "t21", 1030));
  state = *value().valueOrNone();
  EXPECT_EQ(state.results.size(), 1000);
  EXPECT_TRUE(state.reachedDepthLimit);
  EXPECT_FALSE(state.hasMore);
  EXPECT_EQ(state.totalCount, 1030) << "a local total is taken over";
  (void)notifier().loadMore();
  EXPECT_TRUE(pages.calls.empty());
}

TEST_F(SearchResultsTest, TokensThatDoNotAdvance) {
  submit("vpn");
  // A token with a leading blank is refused. On a first page there are no earlier results to keep,
  // so the failure becomes the provider's error.
  pages.answer(page(hits(0, 2), " x"));
  EXPECT_EQ(errorText(), "搜索分页游标未前进");

  submit("vpn2");
  pages.answer(page(hits(0, 2), "t1"));
  (void)notifier().loadMore();
  // The answer repeats the token it was asked with. Following it would request the same page again
  // without end, so paging stops with an error beside the kept results.
  pages.answer(page(hits(2, 2), "t1"));
  const auto state = *value().valueOrNone();
  EXPECT_EQ(state.results.size(), 2) << "loaded results stay";
  EXPECT_TRUE(state.error.has_value());
  EXPECT_FALSE(state.hasMore);
}

TEST_F(SearchResultsTest, StaleAnswersAreDropped) {
  submit("first");
  submit("second");
  ASSERT_EQ(pages.calls.size(), 2U);
  // The front call belongs to "first", which the second search has already replaced.
  pages.answer(page(hits(0, 1)));
  EXPECT_TRUE(value().isLoading()) << "the older search never publishes";
  pages.answer(page(hits(0, 3)));
  EXPECT_EQ(value().valueOrNone()->results.size(), 3);

  // A changed input empties the results without searching again.
  container.read(searchModeProvider.notifier()).setState(SearchMode::fullText);
  core::async::drainEvents();
  EXPECT_EQ(value().valueOrNone(), SearchState{});
  EXPECT_TRUE(pages.calls.empty());

  submit("third");
  // Clearing while the request is in flight makes its later answer stale, so the state stays
  // empty.
  notifier().clear();
  pages.answer(page(hits(0, 3)));
  EXPECT_EQ(value().valueOrNone(), SearchState{});

  // A space switch during a page load drops that page.
  submit("fourth");
  pages.answer(page(hits(0, 1), "t1"));
  (void)notifier().loadMore();
  auto moved = kAuthority;
  moved.spaceId = "space-2";
  // No drain follows here: answer() drains, so the authority change and the late page are settled
  // in one go and the page must still lose.
  container.read(testAuthority.notifier()).setState(moved);
  pages.answer(page(hits(1, 1)));
  EXPECT_EQ(value().valueOrNone(), SearchState{});
}

TEST_F(SearchResultsTest, LanSearchNeedsAListedTargetAndAStableSnapshot) {
  container.read(searchScopeProvider.notifier()).setState(SearchScope::lan);
  submit("vpn");
  EXPECT_EQ(errorText(), "搜索目标未就绪") << "no target chosen";

  // Loads the directory that lists kTarget before the target is chosen, so the next search can
  // find it there.
  auto catalog = container.listen(lanCatalogProvider, [](const core::state::AsyncValue<LanSearchCatalog>&) {});
  core::async::drainEvents();
  container.read(selectedLanTargetProvider.notifier()).setState(kTarget);
  submit("vpn");
  ASSERT_EQ(pages.calls.size(), 1U);
  EXPECT_EQ(pages.calls.front().params.lanTarget, kTarget);
  EXPECT_TRUE(pages.calls.front().params.knowledgeBaseIds.isEmpty());
  auto first = page({hit("1", SearchResultSource::lan)}, "t1", 5);
  first.truncated = true;
  pages.answer(first);
  (void)notifier().loadMore();
  auto second = page({hit("2", SearchResultSource::lan)}, "t2", 6);
  // Both pages are marked truncated, which leaves the totals, 5 and then 6, as the difference in
  // the snapshot that stops paging.
  second.truncated = true;
  pages.answer(second);
  // A changed total between LAN pages stops paging with the page error; the first page stays.
  EXPECT_TRUE(value().valueOrNone()->error.has_value());
  EXPECT_EQ(value().valueOrNone()->results.size(), 1);
  EXPECT_FALSE(value().valueOrNone()->hasMore);

  submit("other");
  auto foreign = hit("1", SearchResultSource::lan);
  // One hit from another space is enough to refuse the page, and as this is a first page the whole
  // search fails.
  foreign.spaceId = "space-9";
  pages.answer(page({foreign}));
  EXPECT_EQ(errorText(), "LAN 搜索响应身份冲突");

  // An authority change forgets the chosen target.
  auto moved = kAuthority;
  // The space stays the same and only the revision moves from 3 to 4; that already makes a
  // different authority, because equality compares the revision too.
  moved.revision = 4;
  container.read(testAuthority.notifier()).setState(moved);
  core::async::drainEvents();
  EXPECT_FALSE(container.read(selectedLanTargetProvider).has_value());
}

// Takes the bare exception pointer of a LAN value and, like the fixture's helper, returns an empty
// string for other exception types.
QString failureOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const core::services::StateError& error) {
    return error.message();
  } catch (...) {
  }
  return {};
}

TEST(LanProvidersTest, CatalogAndDetailAreTiedToTheAuthority) {
  // Both answers are held open, so the test decides whether they arrive before or after an
  // authority change.
  auto pendingCatalog = std::make_shared<core::async::Completer<LanSearchCatalog>>();
  auto pendingDetail = std::make_shared<core::async::Completer<LanSearchDetail>>();
  ProviderContainer container(
      {core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScope); }),
       searchAuthorityProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testAuthority); }),
       lanCatalogLoaderProvider.overrideWithValue(core::async::bindFrame(
           [](auto pendingCatalog, std::shared_ptr<SearchRpcScope>) -> QCoro::Task<LanSearchCatalog> {
             co_return co_await pendingCatalog->future();
           },
           pendingCatalog)),
       lanDetailLoaderProvider.overrideWithValue(core::async::bindFrame(
           [](auto pendingDetail, SearchResult, std::shared_ptr<SearchRpcScope>) -> QCoro::Task<LanSearchDetail> {
             co_return co_await pendingDetail->future();
           },
           pendingDetail))});
  auto catalog = container.listen(lanCatalogProvider, [](const core::state::AsyncValue<LanSearchCatalog>&) {});
  // The key carries the authority it was made under, so it can be told apart from the current one
  // after a space switch.
  const LanDetailKey key{kAuthority, hit("1", SearchResultSource::lan)};
  auto detail = container.listen(lanDetailProvider(key), [](const core::state::AsyncValue<LanSearchDetail>&) {});
  core::async::drainEvents();
  EXPECT_TRUE(container.read(lanCatalogProvider).isLoading());

  pendingDetail->complete(LanSearchDetail{"T", "C"});
  core::async::drainEvents();
  EXPECT_EQ(container.read(lanDetailProvider(key)).valueOrNone(), (LanSearchDetail{"T", "C"}));

  // A space switch: the old detail's key no longer matches, and a signed-out catalog has no authority.
  auto moved = kAuthority;
  moved.spaceId = "space-2";
  container.read(testAuthority.notifier()).setState(moved);
  core::async::drainEvents();
  // The detail had loaded successfully before the switch; reading it again under the old key now
  // gives an error instead of the earlier content.
  const auto stale = container.read(lanDetailProvider(key));
  ASSERT_TRUE(stale.hasError());
  EXPECT_EQ(failureOf(stale.error()->exception), "身份已变化");
  container.read(testAuthority.notifier()).setState(std::nullopt);
  core::async::drainEvents();
  const auto none = container.read(lanCatalogProvider);
  ASSERT_TRUE(none.hasError());
  EXPECT_EQ(failureOf(none.error()->exception), "LAN 身份未就绪");
  // This answers a catalog request begun while there was an authority; the error of the state
  // without one has to survive it.
  pendingCatalog->complete(LanSearchCatalog{});
  core::async::drainEvents();
  EXPECT_EQ(failureOf(container.read(lanCatalogProvider).error()->exception), "LAN 身份未就绪") << "the late answer is dropped";
}

}  // namespace
}  // namespace features::search
