#pragma once

// Whether the node agent's storage directory is set up and its full runtime is running: the
// status every reader shares, re-read about once a second while a configured runtime is not
// ready, and the one ready flag that the router, the root view and the gate follow.

#include "core/state/state.h"
#include "features/storage_setup/domain/storage_setup_models.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace features::storage_setup {

// What the readiness providers and the set-up page need of the node agent; tests stand in for it.
class StorageSetupGateway {
 public:
  virtual ~StorageSetupGateway() = default;
  virtual QCoro::Task<StorageSetupStatus> getStatus() = 0;
  virtual QCoro::Task<StorageRootValidation> validateRoot(QString path) = 0;
  virtual QCoro::Task<InitializeStorageRootResult> initializeRoot(QString path) = 0;
  virtual QCoro::Task<ProfileStorageUsage> getProfileStorageUsage() = 0;
  virtual QCoro::Task<std::optional<ProfileStorageConfig>> getProfileStorageConfig() = 0;
  // Re-reads the node agent's port file and connects again; concurrent callers share one attempt.
  virtual QCoro::Task<bool> reconnect() = 0;
  // The whole way back to a lost node agent: started again when its process is gone (or restarted
  // when it lives but does not answer), its port file read, connected. True once connected.
  // A stand-in that knows no more than reconnecting may leave it to reconnect().
  virtual QCoro::Task<bool> recover() { return reconnect(); }
};

// The gateway over the storage set-up service, the connector of nodeAgentConnectorProvider and
// the recovery of nodeAgentRecoveryProvider.
[[nodiscard]] std::shared_ptr<StorageSetupGateway> makeStorageSetupGateway(core::state::Ref& ref);

extern const core::state::Provider<std::shared_ptr<StorageSetupGateway>> storageSetupGatewayProvider;

inline constexpr std::chrono::seconds kStorageStatusPollInterval{1};

// Not connected: the empty status, no call. Connected: the node agent's status; a failed read is
// the provider's error. A configured directory whose runtime is not ready arms one poll: after
// 1 s a reconnect, then, after the frame, a fresh computation. Invalidating or disposing the
// computation first cancels its poll, also one whose reconnect is under way.
QCoro::Task<StorageSetupStatus> computeStorageSetupStatus(core::state::Ref& ref);

extern const core::state::FutureProvider<StorageSetupStatus> storageSetupStatusProvider;

// True exactly when the status is ready; fails when the status cannot be read.
extern const core::state::FutureProvider<bool> storageSetupReadyProvider;

}  // namespace features::storage_setup
