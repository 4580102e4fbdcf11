/*
 * Follows a maintenance task by asking the gateway repeatedly, and defines the provider through
 * which the gateway is obtained.
 */
#include "features/storage_setup/domain/profile_backup_gateway.h"

#include "core/async/clock.h"

namespace features::storage_setup {

namespace {

bool isFinal(const QString& status) {
  return status == QLatin1String("completed") || status == QLatin1String("failed") || status == QLatin1String("missing");
}

}  // namespace

// Both parameters are taken by value so that the coroutine keeps the gateway and the id alive
// across its suspensions.
QCoro::Task<StorageMaintenanceTask> watchStorageMaintenanceTask(std::shared_ptr<ProfileBackupGateway> gateway,
                                                                QString taskId) {
  int failuresInARow = 0;
  for (int poll = 0; poll < kStorageTaskMaxPolls; ++poll) {
    // The first poll goes out at once; 600 polls therefore include 599 waits.
    if (poll > 0) {
      co_await core::async::delay(kStorageTaskPollInterval);
    }
    std::optional<StorageMaintenanceTask> answer;
    try {
      answer = co_await gateway->getStorageMaintenanceTask(taskId);
    } catch (const ProfileBackupRequestException&) {
      if (++failuresInARow >= kStorageTaskMaxFailuresInARow) {
        throw;
      }
      // A failed poll still uses up one of the 600, and the next one waits the usual interval.
      continue;
    }
    failuresInARow = 0;
    if (isFinal(answer->status)) {
      co_return *answer;
    }
  }
  co_return StorageMaintenanceTask{false, QStringLiteral("failed")};
}

}  // namespace features::storage_setup

namespace features::storage_setup {

const core::state::Provider<std::shared_ptr<ProfileBackupGateway>> profileBackupGatewayProvider(
    [](core::state::Ref&) { return makeGrpcProfileBackupGateway(); }, {.name = "profileBackupGatewayProvider"});

}  // namespace features::storage_setup
