#pragma once

// The node agent's identity service for the active space of a profile. Every answer is checked
// strictly: it must report success with its payload, name the profile authority of the
// request, and be well formed; anything else fails with IdentityFailure and is never used.

#include "core/services/base_grpc_service.h"
#include "features/identity/domain/identity_failure.h"
#include "features/identity/domain/profile_space_gateway.h"

namespace vantrel::facade::identity {
class ActiveSpaceResponse;
}

namespace features::identity {

// The reason of a failure code of the persona and active-space answers; unknown codes are a
// protocol violation.
[[nodiscard]] IdentityFailureReason identityFailureReasonOf(int failureCode);
// The snapshot of an answer for a request made under scope; raises IdentityFailure.
[[nodiscard]] ActiveSpaceSnapshot activeSpaceSnapshotOf(const vantrel::facade::identity::ActiveSpaceResponse& response,
                                                        const core::services::ProfileIdentityScope& scope);

class ProfileIdentityGrpcGateway final : public core::services::BaseGrpcService, public ProfileSpaceGateway {
 public:
  explicit ProfileIdentityGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString spaceId, qint64 expectedRevision, QString requestId,
                                                  core::services::ProfileIdentityScope scope) override;
};

}  // namespace features::identity
