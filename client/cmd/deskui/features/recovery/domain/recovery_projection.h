#pragma once

// What the shell's status bar shows of a recovery snapshot: one phase for the five domains, the
// domains behind it, and the domain whose reads the user may ask to recover.

#include "features/recovery/domain/recovery_models.h"

#include <QList>

#include <optional>

namespace features::recovery {

// In the order the status bar keys its texts, icons and colours on.
enum class RecoveryShellPhase { checking, online, offline, reconnecting, degraded, actionRequired };

struct RecoveryShellProjection final {
  RecoveryShellPhase phase = RecoveryShellPhase::checking;
  QList<RecoveryFaultDomain> domains;
  std::optional<RecoveryFailureReason> reason;
  std::optional<RecoveryFaultDomain> recoverableDomain;

  [[nodiscard]] static RecoveryShellProjection checking() { return {}; }
  [[nodiscard]] static RecoveryShellProjection online() { return {.phase = RecoveryShellPhase::online}; }
  [[nodiscard]] static RecoveryShellProjection actionRequired() { return {.phase = RecoveryShellPhase::actionRequired}; }
  friend bool operator==(const RecoveryShellProjection&, const RecoveryShellProjection&) = default;
};

[[nodiscard]] RecoveryShellProjection projectRecoveryForShell(const RecoverySnapshot& snapshot);

}  // namespace features::recovery
