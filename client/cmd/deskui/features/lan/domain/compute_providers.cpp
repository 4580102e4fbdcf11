/*
 * Keeps two pieces of screen state current: the compute status, fed by a watch stream, and the
 * receipt audit, loaded page by page. For the status, the reopener hands a stream key to a hook,
 * which opens the watch; the first status answers that opening and later ones are published
 * directly, with one-shot reads filling in for events that carry none. Answers that arrive late
 * are dropped by comparing counters, one for published statuses and one for audit generations.
 * Lifetime tokens guard the continuations that run after a suspension, because the notifier may be
 * gone by then.
 */
#include "features/lan/domain/compute_providers.h"

#include "core/async/completer.h"
#include "core/services/public_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "features/lan/domain/lan_watch_reopens.h"

#include <algorithm>
#include <utility>

namespace features::lan_sharing {

using core::state::AsyncValue;

ComputeStatusNotifier::ComputeStatusNotifier() : reopens_(lanWatchReopener(QStringLiteral("WatchComputeStatus"))) {}

QCoro::Task<ComputeStatus> ComputeStatusNotifier::build() {
  gateway_ = ref().watch(lanComputeServiceProvider);
  // A read still on its way belongs to the build before.
  ++published_;
  ref().onDispose([this] {
    subscription_.cancel();
    reopens_.stop();
  });
  const auto alive = lifetime_.token();
  startLanWatchReopens(ref(), reopens_, endNotice_, alive, [this](const core::connection::StreamKey& key) {
    // The flag is cleared on first use, so only the opening made inside build becomes its value;
    // later keys take the reopen path below.
    if (std::exchange(building_, false)) {
      first_.emplace(init(key));
      return;
    }
    if (!state().isLoading()) reopen(key);
  });
  // The build's own opening: its first status is the build's value.
  building_ = true;
  reopens_.restart();
  building_ = false;
  // Empty when the restart did not call the hook before returning; build then yields the empty
  // status instead of waiting.
  if (!first_) co_return ComputeStatus::empty();
  auto first = std::move(*first_);
  first_.reset();
  co_return co_await std::move(first);
}

void ComputeStatusNotifier::publishStatus(ComputeStatus status) {
  ++published_;
  setState(AsyncValue<ComputeStatus>::data(std::move(status)));
}

// The key is used before the first suspension, while the hook that was handed it runs.
QCoro::Task<ComputeStatus> ComputeStatusNotifier::init(const core::connection::StreamKey& key) {
  reopens_.opened();
  // The previous subscription goes before the new stream is opened, which keeps two watches from
  // feeding the same state.
  subscription_.cancel();
  const auto alive = lifetime_.token();
  auto first = std::make_shared<core::async::Completer<ComputeStatus>>();
  try {
    auto stream = gateway_->watchComputeStatus(key);
    subscription_ = stream.listen(
        [this, alive, first](const ComputeStatusEvent& event) {
          if (!alive) return;
          reopens_.delivered();
          if (event.status) {
            // The first status completes the waiting opening, and its caller puts it into the
            // state; publishing it here as well would set it twice.
            if (!first->isCompleted()) {
              first->complete(*event.status);
            } else {
              publishStatus(*event.status);
            }
            return;
          }
          requestRead();
        },
        [this, alive, first](std::exception_ptr) {
          if (!alive) return;
          // Completing here releases the coroutine that awaits the first status, which would
          // otherwise hang when the stream fails before delivering one.
          first->complete(ComputeStatus::empty());
          scheduleReconnect(core::paging::ReopenCause::failed);
        },
        [this, alive, first] {
          if (!alive) return;
          first->complete(ComputeStatus::empty());
          scheduleReconnect(core::paging::ReopenCause::ended);
        });
  } catch (...) {
    scheduleReconnect(core::paging::ReopenCause::failed);
    co_return ComputeStatus::empty();
  }
  co_return co_await first->wait();
}

void ComputeStatusNotifier::requestRead() {
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  // The counter is passed as it stands now. A read started at 4 is discarded if a published status
  // has raised it to 5 by the time the answer comes.
  readStatus(published_);
}

QCoro::Task<void> ComputeStatusNotifier::readStatus(std::uint64_t sequence) {
  const auto alive = lifetime_.token();
  // The local copy keeps the gateway alive across the suspension, even if a rebuild replaces the
  // member.
  auto gateway = gateway_;
  try {
    auto status = co_await gateway->getComputeStatus();
    // A status that arrived meanwhile is newer than this answer.
    if (alive && sequence == published_) {
      publishStatus(std::move(status));
    }
  } catch (...) {
    // A one-shot read beside the watch: the watch's own state stands.
  }
  if (!alive) {
    co_return;
  }
  // Must be cleared before the follow-up request, which would otherwise only set the again flag
  // and start nothing. Three events during one read thus lead to a single further read.
  reading_ = false;
  if (readAgain_) {
    readAgain_ = false;
    requestRead();
  }
}

void ComputeStatusNotifier::reopen(const core::connection::StreamKey& key) {
  // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
  // whereas captures would vanish with the temporary lambda at the first suspension.
  [](ComputeStatusNotifier* self, core::async::LifetimeToken alive,
     QCoro::Task<ComputeStatus> opened) -> QCoro::Task<void> {
    auto status = co_await std::move(opened);
    if (alive) self->publishStatus(std::move(status));
  }(this, lifetime_.token(), init(key));
}

void ComputeStatusNotifier::scheduleReconnect(core::paging::ReopenCause cause) {
  if (const auto failure = reopens_.reopen(cause)) {
    tellLanWatchEnded(ref(), endNotice_, failure, [this, alive = lifetime_.token()] {
      // The callback may run long after the notice appeared, so it restarts only if the reopener
      // is still in its ended state.
      if (alive && reopens_.ended()) reopens_.restart();
    });
  }
}

const core::state::Provider<ComputeReceiptPageLoader> lanComputeReceiptPageLoaderProvider(
    [](core::state::Ref& ref) -> ComputeReceiptPageLoader {
      auto gateway = ref.watch(lanComputeServiceProvider);
      return [gateway](ComputeReceiptPageRequest request) { return gateway->listLanComputeReceipts(std::move(request)); };
    },
    {.name = "lanComputeReceiptPageLoaderProvider"});

namespace {

// A record completed at 1000 with execution id "b" gives "1000/b"; the id tells apart records that
// finished in the same millisecond.
QString cursorOf(const LanComputeReceiptAuditRecord& record) {
  return QString::number(record.completedAtUnixMs) + QLatin1Char('/') + record.executionId;
}

}  // namespace

QCoro::Task<LanComputeAuditState> LanComputeAuditNotifier::loadFirstPage() {
  auto loader = ref().read(lanComputeReceiptPageLoaderProvider);
  const auto page = co_await loader(ComputeReceiptPageRequest{});
  // Reset only after the page has arrived, so a load that throws leaves the earlier cursors in
  // place.
  cursors_.restart();
  if (!page.records.isEmpty()) {
    (void)cursors_.tryAdvance(cursorOf(page.records.last()));
  }
  co_return LanComputeAuditState{page.spaceId, page.records, page.hasMore, false, QString()};
}

QCoro::Task<LanComputeAuditState> LanComputeAuditNotifier::build() {
  ++generation_;
  co_return co_await loadFirstPage();
}

QCoro::Task<void> LanComputeAuditNotifier::refresh() {
  if (!signedIn()) co_return;
  const auto alive = lifetime_.token();
  // Raising the number outdates work already running. If refresh 3 finishes after refresh 4 began,
  // it finds 4 and leaves the state alone.
  const std::uint64_t generation = ++generation_;
  setState(AsyncValue<LanComputeAuditState>::loading());
  auto work = [this] { return loadFirstPage(); };
  auto next = co_await core::state::guard<LanComputeAuditState>(work);
  if (alive && generation == generation_) setState(std::move(next));
}

QCoro::Task<void> LanComputeAuditNotifier::loadMore() {
  const auto& current = state();
  if (current.kind() != AsyncValue<LanComputeAuditState>::Kind::Data || !current.hasValue()) {
    co_return;
  }
  // A copy, because the reference above points into the state that is replaced before the page is
  // awaited.
  const LanComputeAuditState before = current.requireValue();
  if (before.records.isEmpty() || !before.hasMore || before.isLoadingMore) {
    co_return;
  }
  const auto alive = lifetime_.token();
  const std::uint64_t generation = generation_;
  auto loading = before;
  loading.isLoadingMore = true;
  loading.loadMoreError.clear();
  setState(AsyncValue<LanComputeAuditState>::data(loading));
  const auto& cursor = before.records.last();
  ComputeReceiptPageRequest request{before.spaceId, kComputeAuditPageSize, cursor.completedAtUnixMs, cursor.executionId};
  // Built from the state before loading, so a thrown error keeps the records and the more flag,
  // and the next call can retry from the same cursor.
  LanComputeAuditState next = before;
  next.isLoadingMore = false;
  try {
    auto loader = ref().read(lanComputeReceiptPageLoaderProvider);
    const auto page = co_await loader(std::move(request));
    if (!alive || generation != generation_) {
      co_return;
    }
    // A page must end past every cursor continued after; an empty one that says more follows
    // would be asked for again at the same cursor.
    std::exception_ptr refused;
    if (!page.records.isEmpty()) {
      refused = cursors_.tryAdvance(cursorOf(page.records.last()));
    } else if (page.hasMore) {
      refused = cursors_.tryAdvance(cursorOf(cursor));
    }
    if (refused) {
      // Clearing the flag makes later calls return at the guard above, so a repeating listing is
      // not requested endlessly. The refused page's records are not appended.
      next.hasMore = false;
      next.loadMoreError = core::paging::listFailureText(ref().read(core::i18n::effectiveI18nProvider), refused);
    } else {
      next.records += page.records;
      next.spaceId = page.spaceId;
      next.hasMore = page.hasMore;
      next.loadMoreError.clear();
    }
  } catch (...) {
    next.loadMoreError = core::services::publicErrorMessage(std::current_exception());
  }
  // Checked again because the catch branch also arrives here, and a failure from before a refresh
  // must not overwrite the newer list.
  if (alive && generation == generation_) {
    setState(AsyncValue<LanComputeAuditState>::data(std::move(next)));
  }
}

}  // namespace features::lan_sharing

namespace features::lan_sharing {

const core::state::AsyncNotifierProvider<ComputeStatusNotifier> computeStatusProvider(
    {.name = "computeStatusProvider", .sessionScoped = true});

const core::state::AsyncNotifierProvider<LanComputeAuditNotifier> lanComputeAuditProvider(
    {.name = "lanComputeAuditProvider", .sessionScoped = true});

}  // namespace features::lan_sharing
