#pragma once

// The client's view of backing up, inspecting and restoring the active profile's data.

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace features::storage_setup {

enum class ProfileBackupOutcome {
  unspecified,
  accepted,
  valid,
  pathRequired,
  pathInvalid,
  notFound,
  incompatibleVersion,
  differentDevice,
  corrupted,
  insufficientSpace,
  runtimeBusy,
  internalError,
};

// The translation key of an outcome's message; the texts live in the translation files only.
struct ProfileBackupOutcomeX final {
  [[nodiscard]] static QString i18nKey(ProfileBackupOutcome outcome);
};

// The answer to a create or restore request.
struct ProfileBackupSubmission final {
  ProfileBackupOutcome outcome = ProfileBackupOutcome::unspecified;
  QString taskId;
  bool operator==(const ProfileBackupSubmission&) const = default;
};

struct ProfileBackupManifestSummary final {
  QString sourceAppVersion;
  std::optional<QDateTime> createdAt;  // local time; none when the backup does not say
  std::int64_t totalBytes = 0;
  int fileCount = 0;
  bool requiresIndexRebuild = false;
  // The backup holds credentials and private keys: whoever has its folder has them.
  bool includesCredentialsAndPrivateKeys = false;
  bool operator==(const ProfileBackupManifestSummary&) const = default;
};

struct ProfileBackupInspection final {
  ProfileBackupOutcome outcome = ProfileBackupOutcome::unspecified;
  std::optional<ProfileBackupManifestSummary> summary;  // shown whatever the outcome
  bool operator==(const ProfileBackupInspection&) const = default;
};

struct StorageMaintenanceTask final {
  bool success = false;
  QString status;
  [[nodiscard]] bool completed() const { return success && status == QLatin1String("completed"); }
  bool operator==(const StorageMaintenanceTask&) const = default;
};

// One of the backup calls failed in transport.
class ProfileBackupRequestException final : public std::exception {
 public:
  [[nodiscard]] const char* what() const noexcept override { return "profile backup request failed"; }
};

}  // namespace features::storage_setup
