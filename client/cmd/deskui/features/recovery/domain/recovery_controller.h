#pragma once

// The read-recovery state of the current profile and active space: one controller per authority
// loads the snapshot, follows the watch, accepts only snapshots that do not go back, and asks the
// node agent to recover one domain's reads. It keeps no timer and never retries on its own: it
// reloads when the connection comes back, when the user asks, and a new authority gets a new one.

#include "core/async/stream.h"
#include "core/connection/node_agent_connection_state.h"
#include "core/state/state.h"
#include "features/recovery/domain/recovery_gateway.h"
#include "features/recovery/domain/recovery_models.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace features::recovery {

enum class RecoveryPhase { loading, ready, retrying, failed };

struct RecoveryState final {
  RecoveryPhase phase = RecoveryPhase::loading;
  // The last accepted snapshot; its identity tells a kept snapshot from an equal new one.
  std::shared_ptr<const RecoverySnapshot> snapshot;
  std::optional<RecoveryFailureReasonCode> failure;
  std::optional<RecoveryFaultDomain> retryingDomain;

  [[nodiscard]] static RecoveryState loadingState() { return {}; }
  friend bool operator==(const RecoveryState&, const RecoveryState&) = default;
};

class RecoveryController final : public core::state::Notifier<RecoveryState> {
 public:
  explicit RecoveryController(RecoveryAuthority authority) : authority_(std::move(authority)) {}
  ~RecoveryController() override;

  RecoveryState build() override;
  // Drops what is held, loads the snapshot again and restarts the watch; never fails.
  QCoro::Task<void> reload();
  // True when the node agent's answer was accepted; false (and nothing sent) unless the domain is
  // held, supports read recovery and no request of this controller is out. Never fails.
  QCoro::Task<bool> requestReadRecovery(RecoveryFaultDomain domain);

  [[nodiscard]] const RecoveryAuthority& authority() const { return authority_; }

 private:
  [[nodiscard]] bool isCurrent();
  bool accept(const RecoverySnapshot& snapshot, int generation, bool allowEqualRevision);
  void startWatch(int generation);
  void fail(RecoveryFailureReasonCode code, int generation);

  RecoveryAuthority authority_;
  std::shared_ptr<core::async::Subscription> watch_;
  int generation_ = 0;
  // The connection came back to a process whose return waits: that return reads the snapshot.
  bool readOnReturn_ = false;
  bool requestInFlight_ = false;
};

// The gRPC gateway on the app's connector.
extern const core::state::Provider<std::shared_ptr<RecoveryGateway>> recoveryGatewayProvider;
// A fresh random UUID v4 on every call.
extern const core::state::Provider<std::function<QString()>> recoveryRequestIdProvider;
// The status of the node-agent connection.

extern const core::state::Provider<core::connection::NodeAgentConnectionStatus> recoveryTransportStatusProvider;
// The current profile scope with its active space, once that space is read (a switch in progress
// keeps the old one) and its revision is above 0; else none.
extern const core::state::Provider<std::optional<RecoveryAuthority>> recoveryAuthorityProvider;

extern const core::state::Family<core::state::NotifierProvider<RecoveryController>, RecoveryAuthority>
    recoveryControllerProvider;

// The state of the current authority's controller; none without an authority. Kept alive, so the
// controller of the current authority lives until the authority changes.
extern const core::state::Provider<std::optional<RecoveryState>> currentRecoveryStateProvider;

}  // namespace features::recovery
