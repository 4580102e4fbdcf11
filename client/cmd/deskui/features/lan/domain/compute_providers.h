#pragma once

// The live compute status of the space and the receipt audit log.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/paging/pager.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/state.h"
#include "features/lan/domain/lan_gateways.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>

namespace features::lan_sharing {

// Keeps the status current through the status watch. An attempt yields its first status (the
// empty status when it fails first); later statuses replace the state at once; an event without
// a status has the status read anew, one read at a time and at most one more after it however
// many such events arrive meanwhile. A failed or ended watch is reopened on the LAN watches'
// schedule; a status does not start a new row, only a clean stretch does. At most one watch runs;
// an older read of the status never overwrites a newer one.
class ComputeStatusNotifier final : public core::state::AsyncNotifier<ComputeStatus> {
 public:
  static constexpr core::async::Duration kInitialReconnectDelay{5000};
  static constexpr core::async::Duration kMaxReconnectDelay{60000};

  ComputeStatusNotifier();
  QCoro::Task<ComputeStatus> build() override;
  // A read of the last session on its way lands nowhere.
  void sessionEnded() override {
    ++published_;
    readAgain_ = false;
  }

  // The wait of the reopen scheduled last.
  [[nodiscard]] core::async::Duration reconnectDelay() const { return reopens_.lastWait(); }
  [[nodiscard]] bool reconnectPending() const { return reopens_.waiting(); }
  [[nodiscard]] bool hasStopped() const { return reopens_.ended(); }

 private:
  QCoro::Task<ComputeStatus> init(const core::connection::StreamKey& key);
  // A status-less event asks for a read: one runs, at most one more waits.
  void requestRead();
  QCoro::Task<void> readStatus(std::uint64_t sequence);
  void publishStatus(ComputeStatus status);
  void scheduleReconnect(core::paging::ReopenCause cause);
  // Opens the watch again and publishes its first status.
  void reopen(const core::connection::StreamKey& key);

  core::async::Subscription subscription_;
  core::connection::WatchReopener reopens_;
  core::paging::WatchEndNotice endNotice_;
  // The build opens the watch through its reopener, and waits for what that opening brings first.
  bool building_ = false;
  std::optional<QCoro::Task<ComputeStatus>> first_;
  bool reading_ = false;
  bool readAgain_ = false;
  std::uint64_t published_ = 0;  // raised by every status that reaches the state
  std::shared_ptr<LanComputeGateway> gateway_;
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<ComputeStatusNotifier> computeStatusProvider;

using ComputeReceiptPageLoader = std::function<QCoro::Task<LanComputeReceiptAuditPage>(ComputeReceiptPageRequest)>;

// The loader the audit reads pages through; forwards to the compute service.
extern const core::state::Provider<ComputeReceiptPageLoader> lanComputeReceiptPageLoaderProvider;

// The first page on build and refresh; further pages by the cursor of the last record shown.
// A failed further page keeps the records and holds its public message. A further page whose last
// record is one the listing already continued after adds nothing and ends the listing with the
// pager's text. A further page still in flight when a refresh starts is dropped.
class LanComputeAuditNotifier final : public core::state::AsyncNotifier<LanComputeAuditState> {
 public:
  QCoro::Task<LanComputeAuditState> build() override;
  // A page of the last session on its way lands nowhere.
  void sessionEnded() override { ++generation_; }
  QCoro::Task<void> refresh();
  // Never throws; nothing without records, without more or while one loads.
  QCoro::Task<void> loadMore();

 private:
  QCoro::Task<LanComputeAuditState> loadFirstPage();
  std::uint64_t generation_ = 0;
  // The keyset cursors continued after, for the pager's repeat check.
  core::paging::PageCursor cursors_{QStringLiteral("ListLanComputeReceipts")};
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<LanComputeAuditNotifier> lanComputeAuditProvider;

}  // namespace features::lan_sharing
