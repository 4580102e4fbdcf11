/*
 * Connects the storage set-up to the node agent and computes the current set-up status. The
 * gateway forwards storage requests to the gRPC service, and reconnects and recovery to the
 * connector and the recovery object. While the agent is connected but the storage is neither ready
 * nor waiting for set-up, each computation arms a single timer that reconnects and then
 * invalidates the status, so polling goes on from one computation to the next until the status
 * settles.
 */
#include "features/storage_setup/presentation/storage_setup_readiness_providers.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/update/node_agent_recovery_providers.h"
#include "features/storage_setup/data/storage_setup_grpc_service.h"

namespace features::storage_setup {

namespace {

class GrpcStorageSetupGateway final : public StorageSetupGateway {
 public:
  // Both objects are kept as plain pointers and have to outlive the gateway. A connector other
  // than the shared instance gets a service of its own, because the shared service would not use
  // that connector.
  GrpcStorageSetupGateway(core::connection::NodeAgentConnector& connector, core::update::NodeAgentRecovery& recovery)
      : connector_(&connector), recovery_(&recovery) {
    if (&connector != &core::connection::NodeAgentConnector::instance()) {
      own_ = std::make_unique<StorageSetupGrpcService>(connector);
    }
  }
  QCoro::Task<StorageSetupStatus> getStatus() override { return service().getStatus(); }
  QCoro::Task<StorageRootValidation> validateRoot(QString path) override {
    return service().validateRoot(std::move(path));
  }
  QCoro::Task<InitializeStorageRootResult> initializeRoot(QString path) override {
    return service().initializeRoot(std::move(path));
  }
  QCoro::Task<ProfileStorageUsage> getProfileStorageUsage() override { return service().getProfileStorageUsage(); }
  QCoro::Task<std::optional<ProfileStorageConfig>> getProfileStorageConfig() override {
    return service().getProfileStorageConfig();
  }
  QCoro::Task<bool> reconnect() override { return connector_->reconnect(); }
  QCoro::Task<bool> recover() override { return recovery_->retry(); }

 private:
  StorageSetupGrpcService& service() { return own_ ? *own_ : StorageSetupGrpcService::instance(); }

  core::connection::NodeAgentConnector* connector_;
  core::update::NodeAgentRecovery* recovery_;
  std::unique_ptr<StorageSetupGrpcService> own_;
};

// One computation's poll; `disposed` is set when that computation is superseded or disposed.
struct StatusPoll final {
  bool disposed = false;
  core::async::Timer timer;
};

// The parameters are taken by value so that the coroutine frame keeps them alive across the await.
QCoro::Task<> runPoll(std::shared_ptr<StatusPoll> poll, core::state::Ref self,
                      std::shared_ptr<StorageSetupGateway> gateway) {
  try {
    co_await gateway->reconnect();
  } catch (...) {
    // Whatever the reconnect answered, the status is read again.
  }
  // The computation may have been replaced during the reconnect; its successor then does its own
  // polling.
  if (poll->disposed) {
    co_return;
  }
  // Time passes again before this callback runs, hence the second look at disposed.
  core::async::afterFrame(nullptr, [poll, self]() mutable {
    if (!poll->disposed) {
      self.invalidateSelf();
    }
  });
}

// The timer lives inside the poll, so a strong pointer in its callback would form a cycle.
// Ownership rests with the last dispose callback, which does nothing but hold the poll until the
// computation ends.
void armPoll(core::state::Ref& self, const std::shared_ptr<StorageSetupGateway>& gateway) {
  auto poll = std::make_shared<StatusPoll>();
  std::weak_ptr<StatusPoll> weak = poll;
  self.onDispose([weak] {
    if (const auto p = weak.lock()) {
      p->disposed = true;
      p->timer.cancel();
    }
  });
  // Fires once. Another round comes only from the next computation, if that finds the storage
  // still unsettled.
  poll->timer = core::async::singleShot(kStorageStatusPollInterval, [weak, self, gateway] {
    if (const auto p = weak.lock(); p && !p->disposed) {
      runPoll(p, self, gateway);
    }
  });
  // The dispose callback and the timer hold the poll only weakly; the build keeps it.
  self.onDispose([poll] {});
}

}  // namespace

std::shared_ptr<StorageSetupGateway> makeStorageSetupGateway(core::state::Ref& ref) {
  return std::make_shared<GrpcStorageSetupGateway>(*ref.watch(core::connection::nodeAgentConnectorProvider),
                                                   *ref.watch(core::update::nodeAgentRecoveryProvider));
}

QCoro::Task<StorageSetupStatus> computeStorageSetupStatus(core::state::Ref& ref) {
  // A copy in the coroutine frame, as the caller's reference may no longer be valid after the
  // await.
  core::state::Ref self = ref;
  // Both values are watched before the early return and the await, so a change of either one
  // recomputes the status even when this run ends at once with the empty status.
  const bool connected = ref.watch(core::connection::isConnectedProvider);
  const auto gateway = ref.watch(storageSetupGatewayProvider);
  if (!connected) {
    co_return StorageSetupStatus::empty();
  }
  const StorageSetupStatus status = co_await gateway->getStatus();
  // A status that asks for set-up waits for the user and a ready one is final, so neither is
  // polled. A superseded computation must not arm a timer either.
  if (!status.setupRequired && !status.isReady() && self.isCurrent()) {
    armPoll(self, gateway);
  }
  co_return status;
}

}  // namespace features::storage_setup
