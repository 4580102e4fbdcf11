/*
 * Computes the active profile's storage usage and configuration for the providers defined at the
 * end, and formats byte counts. Both computations pass the same gates in the same order: signed
 * in, storage ready, account told; only then is the gateway called.
 */
#include "features/storage_setup/domain/profile_storage_providers.h"

#include "core/services/public_failure.h"
#include "core/connection/connection_providers.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

namespace features::storage_setup {

namespace {

// What the wire mapping makes of an answer that carries no error: the common internal error (its
// number checked against the wire's by the tests).
core::services::CommonPublicFailure noErrorFailure() {
  constexpr int internalErrorCode = 2000;
  return {internalErrorCode, core::services::CommonPublicFailureKind::internal, false};
}

}  // namespace

QCoro::Task<ProfileStorageUsage> computeProfileStorageUsage(core::state::Ref& ref) {
  // A copy held in the coroutine's own frame, for use after the first suspension.
  core::state::Ref self = ref;
  const bool signedIn = ref.watch(features::auth::isLoggedInProvider);
  // Watched ahead of the signed-in check, so the gateway is watched on signed-out runs too.
  const auto gateway = ref.watch(storageSetupGatewayProvider);
  if (!signedIn) {
    co_return ProfileStorageUsage::empty();
  }
  const StorageSetupStatus status = co_await ref.watch(storageSetupStatusProvider.future());
  if (!status.isReady()) {
    co_return ProfileStorageUsage::empty();
  }
  // Comes after the readiness check and right before the call; a false answer gives the empty
  // usage, not an error.
  if (!co_await core::connection::untilTheAccountIsTold(self)) co_return ProfileStorageUsage::empty();
  const ProfileStorageUsage usage = co_await gateway->getProfileStorageUsage();
  if (!usage.success) {
    // An unmeasured answer read as "0 B" would tell the user the profile is empty.
    throw noErrorFailure();
  }
  co_return usage;
}

QCoro::Task<std::optional<ProfileStorageConfig>> computeProfileStorageConfig(core::state::Ref& ref) {
  core::state::Ref self = ref;
  const bool signedIn = ref.watch(features::auth::isLoggedInProvider);
  const auto gateway = ref.watch(storageSetupGatewayProvider);
  if (!signedIn) {
    co_return std::nullopt;
  }
  const StorageSetupStatus status = co_await ref.watch(storageSetupStatusProvider.future());
  if (!status.isReady()) {
    co_return std::nullopt;
  }
  if (!co_await core::connection::untilTheAccountIsTold(self)) co_return std::nullopt;
  // No success check is needed here: an unsuccessful answer already arrives as no configuration.
  co_return co_await gateway->getProfileStorageConfig();
}

QString formatStorageBytes(std::int64_t bytes) {
  static const char* const kUnits[] = {" B", " KB", " MB", " GB", " TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at TB whatever the size: 5368709120 is divided three times and gives "5.0 GB", while
  // 1024^5 stays "1024.0 TB".
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // Undivided values are printed from the integer, so 1023 is "1023 B" with no decimal. Negative
  // values also end up here.
  if (unit == 0) {
    return QString::number(bytes) + QString::fromLatin1(kUnits[0]);
  }
  return QString::number(value, 'f', 1) + QString::fromLatin1(kUnits[unit]);
}

}  // namespace features::storage_setup

namespace features::storage_setup {

const core::state::FutureProvider<ProfileStorageUsage> profileStorageUsageProvider(
    computeProfileStorageUsage, {.name = "profileStorageUsageProvider", .sessionScoped = true});

const core::state::FutureProvider<std::optional<ProfileStorageConfig>> profileStorageConfigProvider(
    computeProfileStorageConfig, {.name = "profileStorageConfigProvider", .sessionScoped = true});

}  // namespace features::storage_setup
