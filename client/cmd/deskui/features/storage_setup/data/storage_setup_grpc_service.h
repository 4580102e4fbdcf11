#pragma once

// The wrapper of the node agent's storage set-up service: the status the whole app waits for,
// and the validation and initialisation of the data directory chosen on first start.

#include "core/services/base_grpc_service.h"
#include "features/storage_setup/domain/storage_setup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace vantrel::facade::storage {
class GetStorageSetupStatusResponse;
class ValidateStorageRootResponse;
class InitializeStorageRootResponse;
class GetProfileStorageUsageResponse;
class GetProfileStorageConfigResponse;
}  // namespace vantrel::facade::storage

namespace features::storage_setup {

inline constexpr std::chrono::seconds kStorageStatusDeadline{5};
inline constexpr std::chrono::seconds kValidateRootDeadline{10};
inline constexpr std::chrono::seconds kInitializeRootDeadline{20};
inline constexpr std::chrono::seconds kProfileStorageConfigDeadline{5};
inline constexpr std::chrono::seconds kProfileStorageUsageDeadline{30};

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

[[nodiscard]] ProfileStorageUsage profileStorageUsageFromResponse(
    const vantrel::facade::storage::GetProfileStorageUsageResponse& response);
// None unless the response says success and carries a configuration.
[[nodiscard]] std::optional<ProfileStorageConfig> profileStorageConfigFromResponse(
    const vantrel::facade::storage::GetProfileStorageConfigResponse& response);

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
  // For the active profile (the request names none).
  QCoro::Task<ProfileStorageUsage> getProfileStorageUsage();
  QCoro::Task<std::optional<ProfileStorageConfig>> getProfileStorageConfig();

 private:
  // The backup calls live in their own file but share this wrapper's stub.
  friend struct ProfileBackupGrpcServiceX;
};

}  // namespace features::storage_setup
