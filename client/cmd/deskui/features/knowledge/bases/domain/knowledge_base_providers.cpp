#include "features/knowledge/bases/domain/knowledge_base_providers.h"

#include "core/connection/connection_providers.h"
#include "core/connection/watch_reopener.h"
#include "core/async/clock.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"
#include "core/services/public_failure.h"
#include "core/state/session.h"

#include <algorithm>

#include <stdexcept>

namespace features::knowledge_base {

using core::state::AsyncValue;

QCoro::Task<FileListResult> KBFileListNotifier::build() {
  loadingMore_ = false;
  auto alive = token();
  const auto gateway = ref().read(kbFileGatewayProvider);
  FileListResult first = co_await gateway->listKnowledgeBaseFiles(knowledgeBaseId_, std::nullopt);
  // Only the latest build starts the cursor: an overlapping older one would otherwise record the
  // same first token again and refuse an honest list.
  if (alive.isCurrent()) {
    cursor_.restart();
    cursor_.advance(first.nextPageToken.value_or(QString()));
  }
  co_return first;
}

bool KBFileListNotifier::hasMore() const {
  const auto& value = state();
  return value.kind() == AsyncValue<FileListResult>::Kind::Data && value.requireValue().nextPageToken.has_value();
}

QCoro::Task<void> KBFileListNotifier::loadMore() { (void)co_await readNextPage(); }

QCoro::Task<bool> KBFileListNotifier::readNextPage() {
  if (loadingMore_ || state().isLoading() || !hasMore()) co_return false;
  auto alive = token();
  const auto gateway = ref().read(kbFileGatewayProvider);
  const FileListResult loaded = state().requireValue();
  loadingMore_ = true;
  FileListResult page;
  try {
    page = co_await gateway->listKnowledgeBaseFiles(knowledgeBaseId_, cursor_.token());
  } catch (...) {
    if (alive.isCurrent()) loadingMore_ = false;
    throw;
  }
  // A rebuild meanwhile started from the first page again: this page belongs to the old list.
  if (!alive.isCurrent()) co_return false;
  loadingMore_ = false;
  FileListResult next = loaded;
  // A refused page is the same page again (or a cycle): none of its rows are kept.
  next.pagingFailure = cursor_.tryAdvance(page.nextPageToken.value_or(QString()));
  if (next.pagingFailure) {
    next.nextPageToken.reset();
  } else {
    next.files.append(page.files);
    next.stats = page.stats;
    next.nextPageToken = page.nextPageToken;
  }
  const std::exception_ptr refused = next.pagingFailure;
  setState(AsyncValue<FileListResult>::data(std::move(next)));
  if (refused) std::rethrow_exception(refused);
  co_return true;
}

QCoro::Task<void> KBFileListNotifier::loadAll() {
  co_await future();
  auto alive = token();
  while (alive.isCurrent() && hasMore()) {
    if (!co_await readNextPage()) break;
  }
}

namespace {
constexpr int kIngestWatchResumes = 12;
// Pauses of 2, 4, 8, 16 s, then 30 s. A call open a minute without a cut starts a new row: the
// 1800 s deadline's cut of a long import is the first of its row, while snapshots between quick
// cuts are not.
constexpr core::paging::ReopenSchedule kIngestWatchReopens{.first = std::chrono::seconds(2),
                                                           .longest = std::chrono::seconds(30),
                                                           .maxReopens = kIngestWatchResumes,
                                                           .cleanStretch = std::chrono::minutes(1),
                                                           .growth = core::paging::ReopenGrowth::doubling};
}  // namespace

const core::state::Family<core::state::StreamProvider<IngestBatchProgress>, QString> ingestProgressProvider(
    [](core::state::Ref& ref, const QString& knowledgeBaseId) {
      const auto batchId = ref.watch(activeIngestBatchIdProvider(knowledgeBaseId));
      const auto gateway = ref.read(kbIngestGatewayProvider);
      core::state::Ref owner = ref;
      return core::async::Stream<IngestBatchProgress>(
          [gateway, batchId, owner, knowledgeBaseId](core::async::StreamHandlers<IngestBatchProgress> out) mutable {
            // A watch that fails (its first call included) or is cut while the batch still runs
            // (its deadline, a restart of the node agent) is opened again after a growing pause,
            // so that a long import keeps its live progress. The node agent answering while the
            // watch fails may be all the connection sees, so past the end of its row, which is
            // told as a failure (its last snapshot would otherwise read as running for good), it
            // goes on at the longest pause while the page shows it. A clean end with no work
            // under way, and a refusal of the session, are the last step of a row at once, and it
            // goes on at that pause as well; the node agent's return and a sign-in open it again at
            // once, in a new row, as they do every watch not running. One whose snapshot shows no
            // work left ends.
            struct Watch {
              core::async::Subscription inner;
              bool ended = false;
              // The last snapshot showed work left.
              bool active = false;
              core::connection::WatchReopener reopens{QStringLiteral("WatchIngestProgress"), kIngestWatchReopens};
            };
            auto w = std::make_shared<Watch>();
            // What the watch keeps refers to it weakly: the subscription below owns it.
            std::weak_ptr<Watch> weak = w;
            const auto end = [weak, onDone = out.onDone] {
              const auto w = weak.lock();
              if (!w || std::exchange(w->ended, true)) return;
              w->reopens.stop();
              if (onDone) onDone();
              // Ending from inside the inner stream's own handler: let it return first.
              core::async::post([w] { w->inner.cancel(); });
            };
            const auto cut = [weak, onError = out.onError](core::paging::ReopenCause cause, bool refused) {
              const auto w = weak.lock();
              if (!w || w->ended) return;
              if (refused || (cause == core::paging::ReopenCause::ended && !w->active)) {
                w->reopens.hold();
              } else if (const auto failure = w->reopens.reopen(cause)) {
                if (onError) onError(failure);
              }
              // The cut call is let go before another opens (from outside its own handler).
              auto cutCall = std::make_shared<core::async::Subscription>(std::move(w->inner));
              core::async::post([cutCall] { cutCall->cancel(); });
            };
            w->reopens.setHooks({.open = [weak, gateway, batchId, onData = out.onData, end, cut, owner,
                                          knowledgeBaseId](const core::connection::StreamKey& key) mutable {
              const auto w = weak.lock();
              if (!w || w->ended) return;
              w->reopens.opened();
              w->inner =
                  gateway->watchIngestProgress(key, knowledgeBaseId, batchId)
                      .listen(
                          [weak, onData, end, owner, knowledgeBaseId](const IngestBatchProgress& progress) mutable {
                            const auto w = weak.lock();
                            if (!w || w->ended) return;
                            w->active = progress.isActive();
                            w->reopens.delivered();
                            if (onData) onData(progress);
                            if (!progress.isActive()) {
                              owner.invalidate(kbFileListProvider(knowledgeBaseId));
                              end();
                            }
                          },
                          [cut](std::exception_ptr error) {
                            cut(core::paging::ReopenCause::failed, core::services::refusesTheSession(error));
                          },
                          [cut] { cut(core::paging::ReopenCause::ended, false); });
            }});
            w->reopens.followReturns(owner);
            w->reopens.restart();
            return core::async::Subscription([w] {
              w->ended = true;
              w->reopens.stop();
              w->inner.cancel();
            });
          });
    },
    // The account's imports: signed out nothing is followed or held, and a sign-in follows anew.
    {.name = "ingestProgressProvider", .sessionScoped = true});

PipelineSnapshot computePipelineSnapshot(const IngestBatchProgress& progress) {
  int furthest = static_cast<int>(PipelineStage::submitted);
  for (const auto& file : progress.activeFiles) {
    const int position = static_cast<int>(file.status);
    // scanning..completed stand for the stage of the same name; pending, failed and cancelled for submitted.
    const bool staged = file.status >= IngestStatus::scanning && file.status <= IngestStatus::completed;
    furthest = std::max(furthest, staged ? position : 0);
  }
  const bool finishedFiles = progress.completedCount > 0;
  PipelineSnapshot snapshot{};
  for (int stage = 0; stage < 5; ++stage) {
    if (finishedFiles || stage < furthest) {
      snapshot[stage] = StageStatus::done;
    } else {
      snapshot[stage] = stage == furthest ? StageStatus::active : StageStatus::pending;
    }
  }
  snapshot[5] = progress.isActive() || progress.completedCount < 1 ? StageStatus::pending : StageStatus::done;
  return snapshot;
}

}  // namespace features::knowledge_base

namespace features::knowledge_base {

const core::state::Family<core::state::AsyncNotifierProvider<KBFileListNotifier>, QString> kbFileListProvider(
    {.name = "kbFileListProvider"});

const core::state::Family<core::state::StateProvider<std::optional<QString>>, QString> activeIngestBatchIdProvider(
    [](core::state::Ref&, const QString&) { return std::optional<QString>(); },
    {.name = "activeIngestBatchIdProvider"});

const core::state::Family<core::state::StateProvider<std::optional<int>>, QString> importSubmissionProvider(
    [](core::state::Ref&, const QString&) { return std::optional<int>(); }, {.name = "importSubmissionProvider"});

const core::state::FutureProvider<KnowledgeImportLimits> knowledgeImportLimitsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<KnowledgeImportLimits> {
      const auto gateway = ref.read(kbIngestGatewayProvider);
      co_return co_await gateway->getImportLimits();
    },
    {.name = "knowledgeImportLimitsProvider"});

}  // namespace features::knowledge_base
