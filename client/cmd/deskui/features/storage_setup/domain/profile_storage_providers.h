#pragma once

// The active profile's storage figures (its roots and how much room its data takes), read for
// every view that shows them, and the byte rule they are written with.

#include "core/state/state.h"
#include "features/storage_setup/domain/storage_setup_models.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::storage_setup {

// Signed out or storage not ready: the empty usage and no configuration, without a call. A failed
// status or call is the provider's error, and so is a usage answer that says it is not a
// measurement (success false): its zero figures are not the profile's size.
QCoro::Task<ProfileStorageUsage> computeProfileStorageUsage(core::state::Ref& ref);
QCoro::Task<std::optional<ProfileStorageConfig>> computeProfileStorageConfig(core::state::Ref& ref);

extern const core::state::FutureProvider<ProfileStorageUsage> profileStorageUsageProvider;
extern const core::state::FutureProvider<std::optional<ProfileStorageConfig>> profileStorageConfigProvider;

// Binary units, one decimal once divided, up to TB: 1536 is "1.5 KB", 512 is "512 B".
[[nodiscard]] QString formatStorageBytes(std::int64_t bytes);

}  // namespace features::storage_setup
