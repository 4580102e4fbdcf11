/*
 * Reduces an optional recovery state to what the status bar shows and offers the result through a
 * provider that watches the current state.
 */
#include "features/recovery/domain/shell_recovery.h"

namespace features::recovery {

std::optional<RecoveryShellProjection> shellProjectionOf(const std::optional<RecoveryState>& state) {
  if (!state) {
    return std::nullopt;
  }
  // Tested before the snapshot, so a failed state that still holds one asks for action instead of
  // being projected.
  if (state->phase == RecoveryPhase::failed) {
    return RecoveryShellProjection::actionRequired();
  }
  if (!state->snapshot) {
    return RecoveryShellProjection::checking();
  }
  return projectRecoveryForShell(*state->snapshot);
}

const core::state::Provider<std::optional<RecoveryShellProjection>> shellRecoveryProjectionProvider(
    [](core::state::Ref& ref) { return shellProjectionOf(ref.watch(currentRecoveryStateProvider)); },
    {.name = "shellRecoveryProjectionProvider"});

}  // namespace features::recovery
