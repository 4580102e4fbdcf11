#pragma once

// The node agent's account service as the client uses it. The gRPC side is not wired in
// yet: the default gateway answers "signed out" and reports everything else as unavailable,
// so the signed-out shell works in the real app and tests give their own.

#include "core/state/state.h"
#include "features/auth/domain/auth_models.h"
#include "core/services/profile_identity_scope.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>

namespace features::auth {

class AuthGateway {
 public:
  virtual ~AuthGateway() = default;
  virtual QCoro::Task<AuthStatus> getAuthStatus() = 0;
  virtual QCoro::Task<LoginResult> login(QString email, QString password) = 0;
  // Answers the agent's success flag; raises on a transport failure.
  virtual QCoro::Task<bool> logout(LogoutMode mode, bool removeCerts) = 0;
  virtual QCoro::Task<SimpleResult> unbindCurrentDevice() = 0;
  virtual QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId) = 0;
  virtual QCoro::Task<ListProfilesResult> listProfiles() = 0;
  virtual QCoro::Task<OsTrustStatusMap> osTrustStatuses(QStringList spaceIds) = 0;
  virtual QCoro::Task<CertificateSyncResult> syncCertificates(core::services::ProfileIdentityScope scope) = 0;
};

// The message of every refused account call while the account service is missing.
[[nodiscard]] QString accountServiceUnavailableMessage();

[[nodiscard]] std::shared_ptr<AuthGateway> unavailableAuthGateway();

inline const core::state::Provider<std::shared_ptr<AuthGateway>> authGatewayProvider(
    [](core::state::Ref&) { return unavailableAuthGateway(); }, {.name = "authGatewayProvider"});

}  // namespace features::auth
