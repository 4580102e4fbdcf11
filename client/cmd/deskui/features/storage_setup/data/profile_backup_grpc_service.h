#pragma once

// Backups of the active profile's data on the storage set-up service. Creating and restoring
// start maintenance tasks that the caller follows with getStorageMaintenanceTask.

#include "features/storage_setup/data/storage_setup_grpc_service.h"
#include "features/storage_setup/domain/profile_backup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace vantrel::facade::storage {
class InspectProfileBackupResponse;
}

namespace features::storage_setup {

inline constexpr std::chrono::seconds kCreateProfileBackupDeadline{10};
inline constexpr std::chrono::seconds kInspectProfileBackupDeadline{600};
inline constexpr std::chrono::seconds kRestoreProfileBackupDeadline{10};
inline constexpr std::chrono::seconds kStorageTaskStatusDeadline{5};

// Protocol numbers to client members of the same name; 0 and unknown numbers are unspecified.
[[nodiscard]] ProfileBackupOutcome mapProfileBackupOutcome(int protocolOutcome);
[[nodiscard]] ProfileBackupInspection profileBackupInspectionFromResponse(
    const vantrel::facade::storage::InspectProfileBackupResponse& response);

// A failed call is logged with its code and thrown as ProfileBackupRequestException (the
// access events still fire); a missing channel's StateError passes unchanged. Negative
// outcomes are answers, not failures. The caller makes a fresh request id for every create
// and restore.
struct ProfileBackupGrpcServiceX final {
  static QCoro::Task<ProfileBackupSubmission> createProfileBackup(StorageSetupGrpcService& service,
                                                                  QString destinationDirectory, QString requestId);
  static QCoro::Task<ProfileBackupInspection> inspectProfileBackup(StorageSetupGrpcService& service, QString backupPath);
  static QCoro::Task<ProfileBackupSubmission> restoreProfileBackup(StorageSetupGrpcService& service, QString backupPath,
                                                                   QString requestId);
  static QCoro::Task<StorageMaintenanceTask> getStorageMaintenanceTask(StorageSetupGrpcService& service,
                                                                       QString taskId);
};

}  // namespace features::storage_setup
