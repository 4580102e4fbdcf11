#pragma once

#include "core/services/profile_identity_scope.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace features::identity {

// The active space of a profile as the node agent reported it.
struct ActiveSpaceSnapshot {
  core::services::ProfileIdentityScope scope;
  QString activeSpaceId;
  qint64 revision = 0;

  friend bool operator==(const ActiveSpaceSnapshot&, const ActiveSpaceSnapshot&) = default;
};

// The node agent's side of a profile's spaces.
class ProfileSpaceGateway {
 public:
  virtual ~ProfileSpaceGateway() = default;
  virtual QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) = 0;
  // requestId: a fresh UUID v4 per attempt, so the agent can drop duplicates.
  virtual QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString spaceId, qint64 expectedRevision,
                                                          QString requestId, core::services::ProfileIdentityScope scope) = 0;
};

// Answers every call with spaceUnavailable until the agent's identity service is wired in.
[[nodiscard]] std::shared_ptr<ProfileSpaceGateway> unavailableProfileSpaceGateway();

extern const core::state::Provider<std::shared_ptr<ProfileSpaceGateway>> profileSpaceGatewayProvider;

}  // namespace features::identity
