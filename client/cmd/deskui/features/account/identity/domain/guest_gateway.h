#pragma once

// The remote calls of voice guests. Answers come back as they came; the voice identity state
// holder checks them. A transport failure is thrown as a GrpcPublicFailure.

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "features/account/identity/domain/voice_identity_records.h"

#include <QCoroTask>

#include <memory>

namespace features::identity {

class ProfileGuestGateway {
 public:
  virtual ~ProfileGuestGateway() = default;

  virtual QCoro::Task<ListGuestsResponse> list(core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<GuestCapabilityCatalog> capabilityCatalog(core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<GuestMutationResponse> create(quint64 consentRevision, QString displayName, QString remark,
                                                    QString requestId, core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<GuestMutationResponse> update(QString displayName, quint64 expectedGuestRevision,
                                                    QString guestId, QString remark, QString requestId,
                                                    core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<GuestMutationResponse> revoke(quint64 expectedGuestRevision, QString guestId,
                                                    QString requestId, core::services::ProfileIdentityScope scope) = 0;
  // Every grant is written with the local node as its route ceiling, whatever the catalogue says.
  virtual QCoro::Task<GuestMutationResponse> putGrant(AgentResourceAccess access, AgentPermissionDecision decision,
                                                      quint64 expectedGuestRevision, QString grantId,
                                                      QString guestId, QString requestId,
                                                      core::services::ProfileIdentityScope scope) = 0;
  virtual QCoro::Task<GuestMutationResponse> revokeGrant(quint64 expectedGrantRevision, quint64 expectedGuestRevision,
                                                         QString grantId, QString guestId, QString requestId,
                                                         core::services::ProfileIdentityScope scope) = 0;
};

// The node agent's guest service on the connector's channel.
[[nodiscard]] std::shared_ptr<ProfileGuestGateway> makeProfileGuestGrpcGateway();

extern const core::state::Provider<std::shared_ptr<ProfileGuestGateway>> profileGuestGatewayProvider;

}  // namespace features::identity
