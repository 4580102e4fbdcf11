#pragma once

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "features/account/identity/domain/persona.h"
#include "features/account/identity/domain/profile_space_gateway.h"

#include <memory>

namespace features::identity {

// The node agent's identity service: the persona and the active space of a profile. Every
// answer is checked against the scope of the request before anything of it is returned.
class ProfileIdentityGateway : public ProfileSpaceGateway {
 public:
  virtual QCoro::Task<PersonaSnapshot> getPersona(core::services::ProfileIdentityScope scope) = 0;
  // Sends the normalised draft; an invalid draft fails with invalidArgument before any call.
  virtual QCoro::Task<PersonaSnapshot> updatePersona(core::services::ProfileIdentityScope scope, PersonaDraft draft,
                                                     qint64 expectedRevision, QString requestId) = 0;
  // The agent's persona changes after a revision; neither filtered nor reconnected here.
  virtual core::async::Stream<PersonaSnapshot> watchPersona(const core::connection::StreamKey& key,
                                                            core::services::ProfileIdentityScope scope,
                                                            qint64 afterRevision) = 0;
};

// Fails every call with profileUnavailable until App wires in the agent's service.
[[nodiscard]] std::shared_ptr<ProfileIdentityGateway> unavailableProfileIdentityGateway();

extern const core::state::Provider<std::shared_ptr<ProfileIdentityGateway>> profileIdentityGatewayProvider;

}  // namespace features::identity
