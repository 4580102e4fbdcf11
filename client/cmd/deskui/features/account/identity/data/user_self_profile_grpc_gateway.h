#pragma once

// The node agent's self profile of a profile. Answers are used only when they report success
// with a profile of the requested scope that meets the client's own limits.

#include "features/account/identity/data/identity_grpc_gateway_base.h"
#include "features/account/identity/domain/self_profile_controller.h"

namespace vantrel::facade::identity {
class UserSelfProfile;
class UserSelfProfileResponse;
}  // namespace vantrel::facade::identity

namespace features::identity {

// Raise IdentityFailure (the refusal's reason, or protocolViolation).
[[nodiscard]] UserSelfProfileSnapshot mapUserSelfProfile(const vantrel::facade::identity::UserSelfProfile& profile,
                                                         const core::services::ProfileIdentityScope& scope);
[[nodiscard]] UserSelfProfileSnapshot mapUserSelfProfileResponse(
    const vantrel::facade::identity::UserSelfProfileResponse& response, const core::services::ProfileIdentityScope& scope);

class UserSelfProfileGrpcGateway final : public IdentityGrpcGatewayBase, public UserSelfProfileGateway {
 public:
  explicit UserSelfProfileGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<UserSelfProfileSnapshot> get(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<UserSelfProfileSnapshot> update(UserSelfProfileDraft draft, qint64 expectedRevision, QString requestId,
                                              core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::identity
