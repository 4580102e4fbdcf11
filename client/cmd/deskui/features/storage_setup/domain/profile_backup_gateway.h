#pragma once

// What the profile backup card needs of the node agent: the four backup calls, and the rule by
// which it follows a started backup or restore to its end.

#include "core/state/state.h"
#include "features/storage_setup/domain/profile_backup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

namespace features::storage_setup {

// A call that fails in transport throws ProfileBackupRequestException; a negative outcome is an
// answer.
class ProfileBackupGateway {
 public:
  virtual ~ProfileBackupGateway() = default;
  virtual QCoro::Task<ProfileBackupSubmission> createProfileBackup(QString destinationDirectory, QString requestId) = 0;
  virtual QCoro::Task<ProfileBackupInspection> inspectProfileBackup(QString backupPath) = 0;
  virtual QCoro::Task<ProfileBackupSubmission> restoreProfileBackup(QString backupPath, QString requestId) = 0;
  virtual QCoro::Task<StorageMaintenanceTask> getStorageMaintenanceTask(QString taskId) = 0;
};

// Over the process-wide storage set-up wrapper.
[[nodiscard]] std::shared_ptr<ProfileBackupGateway> makeGrpcProfileBackupGateway();

extern const core::state::Provider<std::shared_ptr<ProfileBackupGateway>> profileBackupGatewayProvider;

inline constexpr int kStorageTaskMaxPolls = 600;
inline constexpr int kStorageTaskMaxFailuresInARow = 10;
inline constexpr std::chrono::seconds kStorageTaskPollInterval{1};

// Polls the task once a second until its status is "completed", "failed" or "missing" (that answer
// is the result). A poll that fails in transport is counted; the tenth in a row is rethrown, an
// answer resets the count, and any other failure ends the watch at once. After 600 polls without an
// ending status: a task that failed.
QCoro::Task<StorageMaintenanceTask> watchStorageMaintenanceTask(std::shared_ptr<ProfileBackupGateway> gateway,
                                                                QString taskId);

}  // namespace features::storage_setup
