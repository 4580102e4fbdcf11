#include "features/knowledge/bases/domain/knowledge_base_providers.h"

#include "core/connection/connection_providers.h"
#include "core/async/clock.h"
#include "core/paging/pager.h"
#include "core/paging/reopen_policy.h"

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
constexpr core::async::Duration kIngestWatchFirstPause = std::chrono::seconds(2);
constexpr core::async::Duration kIngestWatchLongestPause = std::chrono::seconds(30);
// A call open a minute without a cut starts a new row: the 1800 s deadline's cut of a long import
// is the first of its row, while snapshots between quick cuts are not.
constexpr core::paging::ReopenSchedule kIngestWatchReopens{.first = kIngestWatchFirstPause,
                                                           .step = kIngestWatchFirstPause,
                                                           .longest = kIngestWatchLongestPause,
                                                           .maxReopens = kIngestWatchResumes,
                                                           .cleanStretch = std::chrono::minutes(1)};
}  // namespace

const core::state::Family<core::state::StreamProvider<IngestBatchProgress>, QString> ingestProgressProvider(
    [](core::state::Ref& ref, const QString& knowledgeBaseId) {
      const auto batchId = ref.watch(activeIngestBatchIdProvider(knowledgeBaseId));
      const auto source = ref.read(kbIngestGatewayProvider)->watchIngestProgress(knowledgeBaseId, batchId);
      core::state::Ref owner = ref;
      // The node agent back (after an outage, or a new one after a restart): a watch that gave up
      // on a batch still running, or waits to reopen, is read again now in a new row. A finished
      // batch is not watched again.
      const auto behind = std::make_shared<bool>(false);
      ref.listen(core::connection::nodeAgentReturnsProvider, [owner, behind](const std::uint64_t&) mutable {
        if (*behind) owner.invalidateSelf();
      });
      return core::async::Stream<IngestBatchProgress>(
          [source, owner, knowledgeBaseId, behind](core::async::StreamHandlers<IngestBatchProgress> out) mutable {
            struct Watch {
              core::async::Subscription inner;
              core::async::Timer retry;
              bool ended = false;
              // The last snapshot showed work left.
              bool active = false;
              core::paging::ReopenPolicy reopens{QStringLiteral("WatchIngestProgress"), kIngestWatchReopens};
            };
            auto w = std::make_shared<Watch>();
            const auto end = [w, onDone = out.onDone] {
              if (std::exchange(w->ended, true)) return;
              w->retry.cancel();
              if (onDone) onDone();
              // Ending from inside the inner stream's own handler: let it return first.
              core::async::post([w] { w->inner.cancel(); });
            };
            auto open = std::make_shared<std::function<void()>>();
            std::weak_ptr<std::function<void()>> reopen = open;
            // A watch cut while the batch still runs (its deadline, a restart of the node agent) is
            // opened again after a growing pause, so that a long import keeps its live progress;
            // one that ends with no work left, or fails before any snapshot, ends quietly. Giving
            // up on a batch that still showed work is a failure: its last snapshot would otherwise
            // read as running for good.
            const auto cut = [w, end, reopen, behind, onError = out.onError](core::paging::ReopenCause cause) {
              if (w->ended) return;
              if (!w->active) {
                end();
                return;
              }
              *behind = true;
              auto pause = kIngestWatchFirstPause;
              if (const auto failure = w->reopens.tryNext(cause, pause)) {
                if (onError) onError(failure);
                end();
                return;
              }
              // The cut call is let go before another opens (from outside its own handler).
              core::async::post([w] { w->inner.cancel(); });
              pause = std::min<core::async::Duration>(
                  kIngestWatchFirstPause * (1 << std::clamp(w->reopens.reopens() - 1, 0, 4)), kIngestWatchLongestPause);
              w->retry = core::async::singleShot(pause, [w, reopen] {
                if (w->ended) return;
                if (auto again = reopen.lock()) (*again)();
              });
            };
            *open = [w, source, onData = out.onData, end, cut, owner, knowledgeBaseId, behind]() mutable {
              // The pauses are longer than the policy's: the clean stretch counts from here.
              w->reopens.opened();
              *behind = false;
              w->inner = source.listen(
                  [w, onData, end, owner, knowledgeBaseId](const IngestBatchProgress& progress) mutable {
                    if (w->ended) return;
                    w->active = progress.isActive();
                    if (onData) onData(progress);
                    if (!progress.isActive()) {
                      owner.invalidate(kbFileListProvider(knowledgeBaseId));
                      end();
                    }
                  },
                  [cut](std::exception_ptr) { cut(core::paging::ReopenCause::failed); },
                  [cut] { cut(core::paging::ReopenCause::ended); });
            };
            (*open)();
            return core::async::Subscription([w, open] {
              w->ended = true;
              w->retry.cancel();
              w->inner.cancel();
            });
          });
    },
    {.name = "ingestProgressProvider"});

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
