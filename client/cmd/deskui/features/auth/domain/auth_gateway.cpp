/*
 * Supplies the account gateway used when no account service is there: reads get harmless empty
 * answers, and calls that would change something fail with one shared message.
 */
#include "features/auth/domain/auth_gateway.h"

#include "core/services/state_error.h"

namespace features::auth {

namespace {

class UnavailableAuthGateway final : public AuthGateway {
 public:
  QCoro::Task<AuthStatus> getAuthStatus() override { co_return AuthStatus::signedOut(); }
  QCoro::Task<LoginResult> login(QString, QString) override {
    // Signing in is refused through the result, not by throwing, so the message arrives as an
    // ordinary answer.
    co_return LoginResult{.success = false, .message = accountServiceUnavailableMessage()};
  }
  QCoro::Task<bool> logout(LogoutMode, bool) override {
    throw core::services::StateError(accountServiceUnavailableMessage());
    // Never reached, but co_return makes this function a coroutine. The exception is therefore
    // kept in the task and raised on awaiting it, not at the call.
    co_return false;
  }
  QCoro::Task<SimpleResult> unbindCurrentDevice() override {
    throw core::services::StateError(accountServiceUnavailableMessage());
    co_return SimpleResult();
  }
  QCoro::Task<SimpleResult> deleteLocalProfile(QString) override {
    throw core::services::StateError(accountServiceUnavailableMessage());
    co_return SimpleResult();
  }
  // Succeeds with an empty list, so callers see no profiles instead of an error.
  QCoro::Task<ListProfilesResult> listProfiles() override { co_return ListProfilesResult{.success = true}; }
  QCoro::Task<OsTrustStatusMap> osTrustStatuses(QStringList) override { co_return OsTrustStatusMap(); }
  QCoro::Task<CertificateSyncResult> syncCertificates(core::services::ProfileIdentityScope) override {
    throw core::services::StateError(accountServiceUnavailableMessage());
    co_return CertificateSyncResult();
  }
};

}  // namespace

QString accountServiceUnavailableMessage() { return QString::fromUtf8("账号服务暂不可用"); }

std::shared_ptr<AuthGateway> unavailableAuthGateway() { return std::make_shared<UnavailableAuthGateway>(); }

}  // namespace features::auth
