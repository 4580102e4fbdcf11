/*
 * Reduces a snapshot to the one status the shell shows. Inactive domains are dropped first, then a
 * needed user action outranks every connectivity state, and after that offline beats degraded,
 * which beats reconnecting.
 */
#include "features/recovery/domain/recovery_projection.h"

#include <algorithm>

namespace features::recovery {

RecoveryShellProjection projectRecoveryForShell(const RecoverySnapshot& snapshot) {
  QList<const RecoveryDomainSnapshot*> applicable;
  for (const auto& record : snapshot.domains) {
    if (record.applicability == RecoveryDomainApplicability::applicable) {
      // These point into the snapshot, so they must not outlive this call; the result holds domain
      // values instead.
      applicable.append(&record);
    }
  }
  // Without this return, an empty list would match no bad state and be reported as online.
  if (applicable.isEmpty()) {
    return RecoveryShellProjection::actionRequired();
  }
  QList<RecoveryFaultDomain> needingAction;
  for (const auto* record : applicable) {
    if (record->failureReason == RecoveryFailureReason::userActionRequired) {
      needingAction.append(record->domain);
    }
  }
  if (!needingAction.isEmpty()) {
    return {.phase = RecoveryShellPhase::actionRequired,
            .domains = needingAction,
            .reason = RecoveryFailureReason::userActionRequired};
  }
  const auto any = [&](RecoveryConnectivityState state) {
    return std::any_of(applicable.begin(), applicable.end(), [state](const auto* r) { return r->state == state; });
  };
  RecoveryConnectivityState worst;
  RecoveryShellPhase phase;
  if (any(RecoveryConnectivityState::offline)) {
    worst = RecoveryConnectivityState::offline;
    phase = RecoveryShellPhase::offline;
  } else if (any(RecoveryConnectivityState::degraded)) {
    worst = RecoveryConnectivityState::degraded;
    phase = RecoveryShellPhase::degraded;
  } else if (any(RecoveryConnectivityState::reconnecting)) {
    worst = RecoveryConnectivityState::reconnecting;
    phase = RecoveryShellPhase::reconnecting;
  } else {
    return RecoveryShellProjection::online();
  }
  RecoveryShellProjection projection{.phase = phase};
  for (const auto* record : applicable) {
    if (record->state != worst) {
      continue;
    }
    // Must come before the append: the empty list marks the first match, whose reason is shown.
    if (projection.domains.isEmpty()) {
      projection.reason = record->failureReason;
    }
    projection.domains.append(record->domain);
    // Takes the first match that qualifies, which may be a later domain than the one that gave the
    // reason.
    if (!projection.recoverableDomain && record->supportsReadRecovery()) {
      projection.recoverableDomain = record->domain;
    }
  }
  return projection;
}

}  // namespace features::recovery
