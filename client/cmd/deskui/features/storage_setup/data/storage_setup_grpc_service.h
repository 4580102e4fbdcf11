#pragma once

// The wrapper of the node agent's storage set-up service: the status the whole app waits for,
// and the validation and initialisation of the data directory chosen on first start.

#include "core/services/base_grpc_service.h"
#include "features/storage_setup/domain/storage_setup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace vantrel::facade::storage {
class GetStorageSetupStatusResponse;
class ValidateStorageRootResponse;
class InitializeStorageRootResponse;
}  // namespace vantrel::facade::storage

namespace features::storage_setup {

inline constexpr std::chrono::seconds kStorageStatusDeadline{5};
inline constexpr std::chrono::seconds kValidateRootDeadline{10};
inline constexpr std::chrono::seconds kInitializeRootDeadline{20};

// Protocol numbers to client members of the same name; 0 and unknown numbers are unspecified.
[[nodiscard]] StorageRuntimePhase mapStorageRuntimePhase(int protocolPhase);
[[nodiscard]] StorageRootValidationOutcome mapStorageRootValidationOutcome(int protocolOutcome);
[[nodiscard]] StorageRootInitializationOutcome mapStorageRootInitializationOutcome(int protocolOutcome);

[[nodiscard]] StorageSetupStatus storageSetupStatusFromResponse(
    const vantrel::facade::storage::GetStorageSetupStatusResponse& response);
[[nodiscard]] StorageRootValidation storageRootValidationFromResponse(
    const vantrel::facade::storage::ValidateStorageRootResponse& response);
[[nodiscard]] InitializeStorageRootResult initializeStorageRootResultFromResponse(
    const vantrel::facade::storage::InitializeStorageRootResponse& response);

class StorageSetupGrpcService final : public core::services::BaseGrpcService {
 public:
  explicit StorageSetupGrpcService(core::connection::NodeAgentConnector& connector);
  // The wrapper on the process-wide connector, created on first use.
  [[nodiscard]] static StorageSetupGrpcService& instance();

  // Each call throws StateError "NodeAgentConnector 未初始化，请先调用 initialize()" without a
  // channel, and GrpcPublicFailure (after one error line) when the call fails.
  QCoro::Task<StorageSetupStatus> getStatus();
  // The caller trims the path; it is sent as given.
  QCoro::Task<StorageRootValidation> validateRoot(QString path);
  QCoro::Task<InitializeStorageRootResult> initializeRoot(QString path);
};

}  // namespace features::storage_setup
