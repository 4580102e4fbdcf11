#include "features/knowledge/bases/domain/knowledge_base_providers.h"

#include "core/connection/connection_providers.h"
#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/state/session.h"
#include "features/knowledge/bases/testing/fake_kb_ingest_gateway.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

using testing::FakeKBIngestGateway;

// Files in pages of two; counts how often each page was asked for.
class PagedFileGateway final : public KBFileGateway {
 public:
  int total = 5;
  QList<std::optional<QString>> asked;
  bool failNext = false;
  // Every page is the first one again, as a node agent that ignores the token it handed out.
  bool repeating = false;
  // Each answer waits for its completer, so that two builds can overlap.
  bool held = false;
  QList<std::shared_ptr<core::async::Completer<>>> holds;

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString, std::optional<QString> token) override {
    asked.append(token);
    if (held) {
      const auto hold = holds.emplace_back(std::make_shared<core::async::Completer<>>());
      co_await hold->wait();
    }
    if (std::exchange(failNext, false)) throw std::runtime_error("down");
    const int from = token && !repeating ? token->toInt() : 0;
    FileListResult page;
    for (int i = from; i < std::min(total, from + 2); ++i) page.files.append(KBFile{.fileRecordId = QString::number(i)});
    page.stats.totalCount = total;
    if (from + 2 < total) page.nextPageToken = QString::number(from + 2);
    co_return page;
  }
  QCoro::Task<FileListResult> listKBFileRecords(int, std::optional<QString>, QString, KBFileReferenceFilter) override {
    co_return FileListResult{};
  }
  QCoro::Task<ChunkListResult> listFileChunks(QString, QString, int, std::optional<QString>) override {
    co_return ChunkListResult{};
  }
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString, QString) override {
    co_return std::nullopt;
  }
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString>, QString) override { co_return 0; }
  QCoro::Task<int> deleteKBFileRecords(QList<QString>) override { co_return 0; }
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind, QString, double, QString) override {
    co_return;
  }
};

class KnowledgeBaseProviders : public ::testing::Test {
 protected:
  std::shared_ptr<PagedFileGateway> files = std::make_shared<PagedFileGateway>();
  std::shared_ptr<FakeKBIngestGateway> ingest = std::make_shared<FakeKBIngestGateway>();
  std::shared_ptr<std::optional<core::state::SessionScope>> session =
      std::make_shared<std::optional<core::state::SessionScope>>(core::state::SessionScope{1});
  core::state::ProviderContainer container{
      {kbFileGatewayProvider.overrideWithValue(std::static_pointer_cast<KBFileGateway>(files)),
       kbIngestGatewayProvider.overrideWithValue(std::static_pointer_cast<KBIngestGateway>(ingest)),
       core::state::sessionScopeProvider.overrideWith([s = session](core::state::Ref&) { return *s; })}};

  void setSession(std::optional<core::state::SessionScope> next) {
    *session = next;
    container.invalidate(core::state::sessionScopeProvider);
    (void)container.read(core::state::sessionScopeProvider);
    core::async::drainEvents();
  }

  FileListResult fileList(const QString& kb) {
    return core::async::blockingWait(container.read(kbFileListProvider(kb).future()));
  }
};

TEST_F(KnowledgeBaseProviders, FileListPagesOnDemandToTheEnd) {
  EXPECT_EQ(fileList("kb").files.size(), 2);
  auto& notifier = container.read(kbFileListProvider("kb").notifier());
  EXPECT_TRUE(notifier.hasMore());
  core::async::blockingWait(notifier.loadMore());
  EXPECT_EQ(container.read(kbFileListProvider("kb")).requireValue().files.size(), 4);

  // A failed page is raised and keeps what was loaded.
  files->failNext = true;
  EXPECT_THROW(core::async::blockingWait(notifier.loadMore()), std::runtime_error);
  EXPECT_EQ(container.read(kbFileListProvider("kb")).requireValue().files.size(), 4);

  core::async::blockingWait(notifier.loadAll());
  const auto all = container.read(kbFileListProvider("kb")).requireValue();
  EXPECT_EQ(all.files.size(), 5);
  EXPECT_FALSE(all.nextPageToken);
  EXPECT_FALSE(notifier.hasMore());
  EXPECT_EQ(files->asked, (QList<std::optional<QString>>{std::nullopt, QString("2"), QString("4"), QString("4")}));
}

TEST_F(KnowledgeBaseProviders, FileListRefusesAPageThatNamesItselfAgain) {
  files->repeating = true;
  (void)fileList("kb");
  auto& notifier = container.read(kbFileListProvider("kb").notifier());
  EXPECT_THROW(core::async::blockingWait(notifier.loadAll()), core::paging::PagingFailure);
  const auto shown = container.read(kbFileListProvider("kb")).requireValue();
  EXPECT_EQ(shown.files.size(), 2);  // the page answered again adds nothing
  EXPECT_TRUE(shown.pagingFailure);
  EXPECT_FALSE(notifier.hasMore());
  EXPECT_EQ(files->asked, (QList<std::optional<QString>>{std::nullopt, QString("2")}));
  // Scrolling on asks for nothing more; a reload starts the list afresh.
  core::async::blockingWait(notifier.loadMore());
  EXPECT_EQ(files->asked.size(), 2);
  files->repeating = false;
  container.invalidate(kbFileListProvider("kb"));
  (void)fileList("kb");
  core::async::blockingWait(notifier.loadAll());
  EXPECT_EQ(container.read(kbFileListProvider("kb")).requireValue().files.size(), 5);
}

// Two builds under way at once (a reload while the first page loads): their answers both name
// the same first token, which the list sent only once.
TEST_F(KnowledgeBaseProviders, OverlappingBuildsShareNoTokens) {
  files->held = true;
  auto first = container.read(kbFileListProvider("kb").future());
  core::async::drainEvents();
  ASSERT_EQ(files->holds.size(), 1);
  container.invalidate(kbFileListProvider("kb"));
  auto second = container.read(kbFileListProvider("kb").future());
  core::async::drainEvents();
  ASSERT_EQ(files->holds.size(), 2);
  files->held = false;
  files->holds[0]->complete();
  files->holds[1]->complete();
  const auto built = core::async::blockingWait(std::move(second));
  EXPECT_EQ(built.files.size(), 2);
  auto& notifier = container.read(kbFileListProvider("kb").notifier());
  core::async::blockingWait(notifier.loadAll());
  const auto all = container.read(kbFileListProvider("kb")).requireValue();
  EXPECT_EQ(all.files.size(), 5);
  EXPECT_FALSE(all.pagingFailure);
  (void)first;
}

IngestBatchProgress snapshot(int pending, int processing, int completed, QList<IngestStatus> active = {}) {
  IngestBatchProgress p;
  p.pendingCount = pending;
  p.processingCount = processing;
  p.completedCount = completed;
  for (const auto status : active) p.activeFiles.append(ActiveFileStatus{.status = status});
  return p;
}

TEST_F(KnowledgeBaseProviders, ProgressFollowsTheBatchAndStopsWhenNothingIsLeft) {
  container.read(activeIngestBatchIdProvider("kb").notifier()).setState(QString("batch-7"));
  (void)fileList("kb");
  const int pagesBefore = static_cast<int>(files->asked.size());
  std::vector<IngestBatchProgress> seen;
  auto subscription = container.listen(ingestProgressProvider("kb"),
                                       [&](const core::state::AsyncValue<IngestBatchProgress>& v) {
                                         if (v.hasValue()) seen.push_back(*v.valueOrNone());
                                       });
  core::async::drainEvents();
  ASSERT_EQ(ingest->watchedBatches, (QList<std::optional<QString>>{QString("batch-7")}));

  ingest->progress.add(snapshot(3, 1, 0));
  ingest->progress.add(snapshot(0, 0, 4));
  // Ended: later snapshots are not followed; the end is told once, on the last snapshot.
  ingest->progress.add(snapshot(9, 9, 9));
  core::async::drainEvents();
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_EQ(seen[1].completedCount, 4);
  EXPECT_EQ(seen.back().completedCount, 4);
  EXPECT_EQ(container.read(ingestProgressProvider("kb")).requireValue().completedCount, 4);
  EXPECT_TRUE(container.read(ingestProgressProvider("kb")).hasEnded());
  // The finished batch reloaded the file list.
  (void)fileList("kb");
  EXPECT_GT(static_cast<int>(files->asked.size()), pagesBefore);

  // A failing stream ends quietly with the last snapshot kept.
  container.read(activeIngestBatchIdProvider("kb").notifier()).setState(QString("batch-8"));
  core::async::drainEvents();
  ingest->progress.add(snapshot(1, 1, 0));
  ingest->progress.addError(std::make_exception_ptr(std::runtime_error("gone")));
  core::async::drainEvents();
  const auto last = container.read(ingestProgressProvider("kb"));
  EXPECT_FALSE(last.hasError());
  EXPECT_EQ(last.requireValue().pendingCount, 1);
}

// Following batch-9 with a first snapshot that still shows work left, on a clock the test moves.
class ResumedProgress : public KnowledgeBaseProviders {
 protected:
  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};

  core::state::ProviderSubscription follow() {
    container.read(activeIngestBatchIdProvider("kb").notifier()).setState(QString("batch-9"));
    auto subscription = container.listen(ingestProgressProvider("kb"), [](const auto&) {});
    core::async::drainEvents();
    ingest->progress.add(snapshot(5, 2, 3));
    return subscription;
  }
  void cut(const char* why) { ingest->progress.addError(std::make_exception_ptr(std::runtime_error(why))); }
  // The watch is listened to again on the same call description (each listen opens a new call).
  int completedAfter(const IngestBatchProgress& next) {
    ingest->progress.add(next);
    core::async::drainEvents();
    return container.read(ingestProgressProvider("kb")).requireValue().completedCount;
  }
};

TEST_F(ResumedProgress, AWatchCutWhileTheBatchRunsIsOpenedAgain) {
  const auto subscription = follow();
  cut("deadline");  // the call's deadline ran out while files were still being processed
  core::async::drainEvents();
  EXPECT_EQ(completedAfter(snapshot(4, 2, 4)), 3);  // not listening during the pause
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(completedAfter(snapshot(0, 0, 10)), 10);
  // Finished: nothing is followed any more.
  cut("closed");
  clock.advance(std::chrono::minutes(1));
  EXPECT_EQ(completedAfter(snapshot(1, 1, 11)), 10);
}

// A node agent that stays away: the row's end is told as a failure (no longer read as running),
// and the watch goes on at its longest pause while the page shows it, since the node agent may
// answer its pings all along: the batch's progress is followed again once it answers.
TEST_F(ResumedProgress, AWatchThatKeepsFailingEndsItsRowAndGoesOnAtItsLongestPause) {
  const auto subscription = follow();
  // Each failure comes after the pause before it, as from a node agent that stays away.
  for (int i = 0; i < 20; ++i) {
    cut("down");
    clock.advance(std::chrono::seconds(31));
  }
  const auto last = container.read(ingestProgressProvider("kb"));
  EXPECT_TRUE(last.hasError());
  EXPECT_FALSE(last.isLoading());
  EXPECT_THROW(std::rethrow_exception(last.error()->exception), core::paging::ReopenFailure);
  cut("down");
  core::async::drainEvents();
  ASSERT_TRUE(clock.nextDue().has_value());
  EXPECT_EQ(*clock.nextDue(), std::chrono::seconds(30));
  clock.advance(std::chrono::seconds(30));
  EXPECT_EQ(completedAfter(snapshot(0, 0, 10)), 10);
}

// The node agent back: a watch that gave up on a running batch, or waits out its pause, is read
// again at once in a new row; once the batch has finished, a return reads nothing.
TEST_F(ResumedProgress, AGivenUpOrWaitingWatchOpensAgainWhenTheNodeAgentReturns) {
  const auto subscription = follow();
  auto& returns = container.read(core::connection::nodeAgentReturnsProvider.notifier());
  for (int i = 0; i < 20; ++i) {
    cut("down");
    clock.advance(std::chrono::seconds(31));
  }
  ASSERT_TRUE(container.read(ingestProgressProvider("kb")).hasError());
  returns.setState(1);
  core::async::drainEvents();
  EXPECT_EQ(completedAfter(snapshot(4, 2, 6)), 6);

  cut("restart");
  core::async::drainEvents();
  ASSERT_TRUE(clock.nextDue().has_value());
  returns.setState(2);
  core::async::drainEvents();
  EXPECT_EQ(completedAfter(snapshot(0, 0, 10)), 10);  // without waiting out the pause

  returns.setState(3);
  core::async::drainEvents();
  ingest->progress.add(snapshot(1, 1, 11));
  core::async::drainEvents();
  EXPECT_EQ(container.read(ingestProgressProvider("kb")).requireValue().completedCount, 10);
}

// A first call that fails is a failure like any other: opened again after the row's pause. Signed
// out the import's progress is not followed; the sign-in follows it anew.
TEST_F(ResumedProgress, AFailedFirstCallIsOpenedAgainAndASignInFollowsAnew) {
  container.read(activeIngestBatchIdProvider("kb").notifier()).setState(QString("batch-9"));
  auto subscription = container.listen(ingestProgressProvider("kb"), [](const auto&) {});
  core::async::drainEvents();
  ASSERT_EQ(ingest->watchedBatches.size(), 1);
  cut("unavailable");
  core::async::drainEvents();
  clock.advance(std::chrono::seconds(2));
  core::async::drainEvents();
  EXPECT_EQ(ingest->watchedBatches.size(), 2) << "a first call that failed ended the watch for good";
  EXPECT_EQ(completedAfter(snapshot(5, 2, 3)), 3);

  setSession(std::nullopt);
  clock.advance(std::chrono::minutes(2));
  EXPECT_EQ(ingest->watchedBatches.size(), 2);
  setSession(core::state::SessionScope{2});
  EXPECT_EQ(ingest->watchedBatches.size(), 3);
}

// A node agent that sends a snapshot with work left before every cut: the snapshots do not start
// a new row, so the pauses grow and the row ends with the failure instead of following at once
// for ever.
TEST_F(ResumedProgress, ASnapshotBeforeEveryCutStillEndsItsRow) {
  const auto subscription = follow();
  QList<qint64> pauses;
  for (int i = 0; i < 50; ++i) {
    cut("closed at once");
    core::async::drainEvents();
    if (container.read(ingestProgressProvider("kb")).hasError()) break;
    const auto due = clock.nextDue();
    if (!due) break;
    pauses << due->count() / 1000;
    clock.advance(*due);
    ingest->progress.add(snapshot(5, 2, 3 + i));
  }
  EXPECT_EQ(pauses, (QList<qint64>{2, 4, 8, 16, 30, 30, 30, 30, 30, 30, 30, 30}));
  const auto last = container.read(ingestProgressProvider("kb"));
  ASSERT_TRUE(last.hasError());
  EXPECT_THROW(std::rethrow_exception(last.error()->exception), core::paging::ReopenFailure);
}

TEST(IngestPipeline, SnapshotOfTheStages) {
  using S = StageStatus;
  using I = IngestStatus;
  const std::pair<IngestBatchProgress, PipelineSnapshot> cases[] = {
      {snapshot(1, 2, 0, {I::parsing, I::embedding}), {S::done, S::done, S::done, S::active, S::pending, S::pending}},
      {snapshot(1, 2, 0, {I::pending, I::failed, I::cancelled}),
       {S::active, S::pending, S::pending, S::pending, S::pending, S::pending}},
      {snapshot(0, 2, 3, {I::scanning}), {S::done, S::done, S::done, S::done, S::done, S::pending}},
      {snapshot(0, 0, 3), {S::done, S::done, S::done, S::done, S::done, S::done}},
      {snapshot(0, 0, 0), {S::active, S::pending, S::pending, S::pending, S::pending, S::pending}},
  };
  for (const auto& [progress, expected] : cases) {
    EXPECT_EQ(computePipelineSnapshot(progress), expected);
  }
}

}  // namespace
}  // namespace features::knowledge_base
