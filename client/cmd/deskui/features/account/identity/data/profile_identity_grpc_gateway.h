#pragma once

// The node agent's identity service for the active space of a profile. Every answer is checked
// strictly: it must report success with its payload, name the profile authority of the
// request, and be well formed; anything else fails with IdentityFailure and is never used.

#include "features/account/identity/data/identity_grpc_gateway_base.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_identity_gateway.h"

namespace google::protobuf {
class Timestamp;
}

namespace vantrel::facade::identity {
class ActiveSpaceResponse;
class ProfileScopedPersona;
class PersonaResponse;
}

namespace features::identity {

// The reason of a failure code of the persona and active-space answers; unknown codes are a
// protocol violation.
[[nodiscard]] IdentityFailureReason identityFailureReasonOf(int failureCode);
// The same for self-profile answers, which have no space: space-unavailable is a violation there.
[[nodiscard]] IdentityFailureReason selfProfileFailureReasonOf(int failureCode);
// A wire time as a UTC point in time; raises IdentityFailure (protocolViolation) when out of range.
[[nodiscard]] QDateTime identityTimestampOf(const google::protobuf::Timestamp& stamp);
// The snapshot of an answer for a request made under scope; raises IdentityFailure.
[[nodiscard]] ActiveSpaceSnapshot activeSpaceSnapshotOf(const vantrel::facade::identity::ActiveSpaceResponse& response,
                                                        const core::services::ProfileIdentityScope& scope);

// The persona of an answer for a request made under scope, checked to the client's own limits;
// raises IdentityFailure (protocolViolation for anything malformed).
[[nodiscard]] PersonaSnapshot personaSnapshotOf(const vantrel::facade::identity::ProfileScopedPersona& persona,
                                                const core::services::ProfileIdentityScope& scope);
[[nodiscard]] PersonaSnapshot personaSnapshotOf(const vantrel::facade::identity::PersonaResponse& response,
                                                const core::services::ProfileIdentityScope& scope);

class ProfileIdentityGrpcGateway final : public IdentityGrpcGatewayBase, public ProfileIdentityGateway {
 public:
  explicit ProfileIdentityGrpcGateway(core::connection::NodeAgentConnector& connector);

  QCoro::Task<ActiveSpaceSnapshot> loadSnapshot(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<ActiveSpaceSnapshot> setActiveSpace(QString spaceId, qint64 expectedRevision, QString requestId,
                                                  core::services::ProfileIdentityScope scope) override;
  QCoro::Task<PersonaSnapshot> getPersona(core::services::ProfileIdentityScope scope) override;
  QCoro::Task<PersonaSnapshot> updatePersona(core::services::ProfileIdentityScope scope, PersonaDraft draft,
                                             qint64 expectedRevision, QString requestId) override;
  core::async::Stream<PersonaSnapshot> watchPersona(const core::connection::StreamKey& key,
                                                    core::services::ProfileIdentityScope scope,
                                                    qint64 afterRevision) override;
};

}  // namespace features::identity
