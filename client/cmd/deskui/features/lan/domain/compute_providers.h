#pragma once

// The live compute status of the space and the receipt audit log.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/state/state.h"
#include "features/lan/domain/lan_gateways.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>

namespace features::lan_sharing {

// Keeps the status current through the status watch. An attempt yields its first status (the
// empty status when it fails first); later statuses replace the state at once; an event without
// a status has the status read anew. A failed or ended watch is reopened after a delay that
// starts at 5 s and doubles per schedule up to 60 s, back to 5 s once an attempt completes or a
// status arrives. At most one watch runs; an older read of the status never overwrites a newer one.
class ComputeStatusNotifier final : public core::state::AsyncNotifier<ComputeStatus> {
 public:
  static constexpr core::async::Duration kInitialReconnectDelay{5000};
  static constexpr core::async::Duration kMaxReconnectDelay{60000};

  QCoro::Task<ComputeStatus> build() override;

  [[nodiscard]] core::async::Duration reconnectDelay() const { return delay_; }
  [[nodiscard]] bool reconnectPending() const { return reconnect_.isActive(); }

 private:
  QCoro::Task<ComputeStatus> init();
  QCoro::Task<void> readStatus(std::uint64_t sequence);
  void publishStatus(ComputeStatus status);
  void scheduleReconnect();

  core::async::Subscription subscription_;
  core::async::Timer reconnect_;
  core::async::Duration delay_ = kInitialReconnectDelay;
  std::uint64_t published_ = 0;  // raised by every status that reaches the state
  std::shared_ptr<LanComputeGateway> gateway_;
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<ComputeStatusNotifier> computeStatusProvider;

using ComputeReceiptPageLoader = std::function<QCoro::Task<LanComputeReceiptAuditPage>(ComputeReceiptPageRequest)>;

// The loader the audit reads pages through; forwards to the compute service.
extern const core::state::Provider<ComputeReceiptPageLoader> lanComputeReceiptPageLoaderProvider;

// The first page on build and refresh; further pages by the cursor of the last record shown.
// A failed further page keeps the records and holds its public message. A further page still in
// flight when a refresh starts is dropped.
class LanComputeAuditNotifier final : public core::state::AsyncNotifier<LanComputeAuditState> {
 public:
  QCoro::Task<LanComputeAuditState> build() override;
  QCoro::Task<void> refresh();
  // Never throws; nothing without records, without more or while one loads.
  QCoro::Task<void> loadMore();

 private:
  QCoro::Task<LanComputeAuditState> loadFirstPage();
  std::uint64_t generation_ = 0;
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<LanComputeAuditNotifier> lanComputeAuditProvider;

}  // namespace features::lan_sharing
