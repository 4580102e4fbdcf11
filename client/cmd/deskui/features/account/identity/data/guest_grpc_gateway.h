/*
 * Declares the gRPC implementation of the guest gateway interface: the base class supplies the
 * channel, deadline and error conversion, the interface the operations. The methods are coroutines
 * that take their arguments by value, so a caller's strings and scope need not outlive the call.
 */
#pragma once

#include "features/account/identity/data/identity_grpc_gateway_base.h"
#include "features/account/identity/domain/guest_gateway.h"

namespace features::identity {

// The node agent's guest service. Answers are mapped as they came; a transport failure becomes
// the wrapper's public failure.
class ProfileGuestGrpcGateway final : public IdentityGrpcGatewayBase, public ProfileGuestGateway {
 public:
  // The gateway must outlive its running calls, since a failed call goes back to it to convert the
  // error.
  explicit ProfileGuestGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<ListGuestsResponse> list(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<GuestCapabilityCatalog> capabilityCatalog(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<GuestMutationResponse> create(quint64 consentRevision, QString displayName, QString remark,
                                            QString requestId, core::services::ProfileIdentityScope scope) override;
  // Several parameters share the type QString, so a swapped guest id and remark would compile. The
  // order differs from create().
  QCoro::Task<GuestMutationResponse> update(QString displayName, quint64 expectedGuestRevision, QString guestId,
                                            QString remark, QString requestId,
                                            core::services::ProfileIdentityScope scope) override;
  QCoro::Task<GuestMutationResponse> revoke(quint64 expectedGuestRevision, QString guestId, QString requestId,
                                            core::services::ProfileIdentityScope scope) override;
  QCoro::Task<GuestMutationResponse> putGrant(AgentResourceAccess access, AgentPermissionDecision decision,
                                              quint64 expectedGuestRevision, QString grantId, QString guestId,
                                              QString requestId, core::services::ProfileIdentityScope scope) override;
  // The grant's revision comes first, then the guest's.
  QCoro::Task<GuestMutationResponse> revokeGrant(quint64 expectedGrantRevision, quint64 expectedGuestRevision,
                                                 QString grantId, QString guestId, QString requestId,
                                                 core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::identity
