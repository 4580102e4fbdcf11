#pragma once

// What the shell shows of the recovery state once linked and signed in. The recovery authority
// is not wired in yet: the default projection says there is nothing to recover.

#include "core/state/state.h"

#include <QString>

#include <optional>

namespace features::recovery {

enum class ShellRecoveryPhase { checking, healthy, recoveryAvailable, recovering, reloadRequired, failed };

struct ShellRecoveryProjection final {
  ShellRecoveryPhase phase = ShellRecoveryPhase::checking;
  QString detail;  // user-facing, may be empty
  bool operator==(const ShellRecoveryProjection&) const = default;
};

// None while the authority or the projection is missing (the status then reads checking).
inline const core::state::Provider<std::optional<ShellRecoveryProjection>> shellRecoveryProjectionProvider(
    [](core::state::Ref&) {
      return std::optional<ShellRecoveryProjection>(ShellRecoveryProjection{.phase = ShellRecoveryPhase::healthy});
    },
    {.name = "shellRecoveryProjectionProvider"});

}  // namespace features::recovery
