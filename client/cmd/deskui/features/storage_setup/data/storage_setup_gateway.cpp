/*
 * Puts the storage set-up service, the connector and the node agent recovery behind one domain
 * interface. Storage calls go to the gRPC service, reconnect to the connector and recover to the
 * recovery object; the factory obtains the latter two from providers.
 */
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/update/node_agent_recovery_providers.h"
#include "features/storage_setup/data/storage_setup_grpc_service.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

namespace features::storage_setup {

namespace {

class GrpcStorageSetupGateway final : public StorageSetupGateway {
 public:
  GrpcStorageSetupGateway(core::connection::NodeAgentConnector& connector, core::update::NodeAgentRecovery& recovery)
      : connector_(&connector), recovery_(&recovery) {
    // The shared service is bound to the singleton connector. Any other connector, told apart by
    // address, gets a service of its own, or its calls would go out over the wrong connection.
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

  // Neither pointer is owned, so both objects must outlive the gateway.
  core::connection::NodeAgentConnector* connector_;
  core::update::NodeAgentRecovery* recovery_;
  std::unique_ptr<StorageSetupGrpcService> own_;
};

}  // namespace

// Both providers must yield non-null pointers, as they are dereferenced at once.
std::shared_ptr<StorageSetupGateway> makeStorageSetupGateway(core::state::Ref& ref) {
  return std::make_shared<GrpcStorageSetupGateway>(*ref.watch(core::connection::nodeAgentConnectorProvider),
                                                   *ref.watch(core::update::nodeAgentRecoveryProvider));
}

}  // namespace features::storage_setup
