#pragma once

// What the shell's status bar reads of the recovery state: the projection of the current
// authority's state, and the controller to act on.

#include "features/recovery/domain/recovery_controller.h"
#include "features/recovery/domain/recovery_projection.h"

#include <optional>

namespace features::recovery {

// None without an authority; action required once the state failed (snapshot held or not);
// checking while nothing is held; else the projection of the held snapshot.
extern const core::state::Provider<std::optional<RecoveryShellProjection>> shellRecoveryProjectionProvider;

[[nodiscard]] std::optional<RecoveryShellProjection> shellProjectionOf(const std::optional<RecoveryState>& state);

}  // namespace features::recovery
