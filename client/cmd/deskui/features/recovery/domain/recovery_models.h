#pragma once

// The client's model of a read-recovery snapshot: whose it is, and one record per fault domain.

#include "core/services/profile_identity_scope.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace features::recovery {

// Whose recovery state is asked for; the key of the recovery controllers.
struct RecoveryAuthority final {
  core::services::ProfileIdentityScope scope;
  QString spaceId;
  qint64 spaceRevision = 0;

  friend bool operator==(const RecoveryAuthority&, const RecoveryAuthority&) = default;
};

inline size_t qHash(const RecoveryAuthority& authority, size_t seed = 0) {
  return qHashMulti(seed, authority.scope, authority.spaceId, authority.spaceRevision);
}

// In wire order, which is also the order of the records in a snapshot.
enum class RecoveryFaultDomain { javaServer, modelSource, lan, dht, local };
enum class RecoveryConnectivityState { online, offline, reconnecting, degraded };
enum class RecoveryFailureReason {
  none,
  unreachable,
  authorityChanged,
  userActionRequired,
  staleLastKnownGood,
  backoff,
  integrity,
  sideEffectReplayForbidden,
};
enum class RecoveryReplayPolicy { readOnlyAuto, sideEffectManualOnly, explicitDhtOnly };
enum class RecoveryDomainApplicability { applicable, inactive };
enum class RecoveryFailureReasonCode {
  invalidArgument,
  profileGenerationMismatch,
  spaceRevisionMismatch,
  recoveryUnavailable,
  replayForbidden,
  requestConflict,
  internal,
  protocolViolation,
  transport,
};

[[nodiscard]] const char* recoveryFailureReasonCodeName(RecoveryFailureReasonCode code);

// The failure of everything recovery does; its text is "RecoveryFailure(<code>)".
class RecoveryFailure final : public std::exception {
 public:
  explicit RecoveryFailure(RecoveryFailureReasonCode code);
  [[nodiscard]] RecoveryFailureReasonCode code() const { return code_; }
  [[nodiscard]] const char* what() const noexcept override { return text_.c_str(); }

 private:
  RecoveryFailureReasonCode code_;
  std::string text_;
};

// A RecoveryFailure as it is, anything else as a transport failure.
[[nodiscard]] RecoveryFailure asRecoveryFailure(const std::exception_ptr& error);

struct RecoveryDomainSnapshot final {
  RecoveryFaultDomain domain = RecoveryFaultDomain::javaServer;
  RecoveryConnectivityState state = RecoveryConnectivityState::online;
  RecoveryFailureReason failureReason = RecoveryFailureReason::none;
  RecoveryReplayPolicy replayPolicy = RecoveryReplayPolicy::readOnlyAuto;
  RecoveryDomainApplicability applicability = RecoveryDomainApplicability::applicable;
  qint64 revision = 0;
  QDateTime changedAt;
  std::optional<QDateTime> nextRetryAt;

  // The user may ask the node agent to recover this domain's reads.
  [[nodiscard]] bool supportsReadRecovery() const {
    return applicability == RecoveryDomainApplicability::applicable && domain != RecoveryFaultDomain::dht &&
           state != RecoveryConnectivityState::online &&
           failureReason != RecoveryFailureReason::sideEffectReplayForbidden &&
           replayPolicy == RecoveryReplayPolicy::readOnlyAuto;
  }
  friend bool operator==(const RecoveryDomainSnapshot&, const RecoveryDomainSnapshot&) = default;
};

struct RecoverySnapshot final {
  // The authority it was fetched under, not the wire copy.
  RecoveryAuthority authority;
  qint64 revision = 0;
  // In wire order: javaServer, modelSource, lan, dht, local.
  QList<RecoveryDomainSnapshot> domains;
  QDateTime updatedAt;

  [[nodiscard]] const RecoveryDomainSnapshot* find(RecoveryFaultDomain domain) const {
    for (const auto& record : domains) {
      if (record.domain == domain) {
        return &record;
      }
    }
    return nullptr;
  }
  friend bool operator==(const RecoverySnapshot&, const RecoverySnapshot&) = default;
};

}  // namespace features::recovery
