#include "features/account/auth/domain/auth_gateway.h"

#include "core/services/state_error.h"
#include "core/utils/text_rules.h"

#include <QSet>

namespace features::auth {

namespace {

[[noreturn]] void refuse() { throw core::services::StateError(accountServiceUnavailableMessage()); }

template <class R>
R refused() {
  R result;
  result.success = false;
  result.message = accountServiceUnavailableMessage();
  return result;
}

// Signed out and unable to sign in: what the client reads without an account service.
class UnavailableAuthGateway final : public AuthGateway {
 public:
  QCoro::Task<AuthStatus> getAuthStatus() override { co_return AuthStatus::signedOut(); }
  QCoro::Task<LoginResult> login(QString, QString, QString, QString) override { co_return refused<LoginResult>(); }
  QCoro::Task<RegisterResult> registerAccount(QString, QString, QString, core::i18n::Language, QString,
                                              QString) override {
    co_return refused<RegisterResult>();
  }
  QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose) override {
    refuse();
    co_return AuthCaptcha();
  }
  QCoro::Task<VerificationMailResult> resendEmailVerification(QString, core::i18n::Language) override {
    co_return refused<VerificationMailResult>();
  }
  QCoro::Task<PasswordResetResult> requestPasswordReset(QString, core::i18n::Language) override {
    co_return refused<PasswordResetResult>();
  }
  QCoro::Task<PasswordResetResult> completePasswordReset(QString, QString, QString) override {
    co_return refused<PasswordResetResult>();
  }
  QCoro::Task<std::optional<UserProfile>> getProfile() override { co_return std::nullopt; }
  QCoro::Task<std::optional<UserProfile>> updateProfile(QString, QString) override { co_return std::nullopt; }
  QCoro::Task<ChangePasswordResult> changePassword(QString, QString) override {
    co_return refused<ChangePasswordResult>();
  }
  QCoro::Task<DeleteAccountResult> deleteAccount(QString) override { co_return refused<DeleteAccountResult>(); }
  QCoro::Task<VerifyRealNameResult> verifyRealName(QString, QString) override {
    co_return refused<VerifyRealNameResult>();
  }
  QCoro::Task<RealNameStatusResult> getRealNameStatus() override { co_return RealNameStatusResult(); }
  QCoro::Task<bool> logout(LogoutMode, bool) override {
    refuse();
    co_return false;
  }
  QCoro::Task<ListProfilesResult> listProfiles() override { co_return ListProfilesResult{.success = true}; }
  QCoro::Task<SimpleResult> deleteLocalProfile(QString) override {
    refuse();
    co_return SimpleResult();
  }
  QCoro::Task<SimpleResult> unbindCurrentDevice() override {
    refuse();
    co_return SimpleResult();
  }
  QCoro::Task<SyncCertsResult> syncCertificates() override {
    refuse();
    co_return SyncCertsResult();
  }
  QCoro::Task<OsTrustStatusInfo> getOSTrustStatus(QString spaceId) override {
    requireSpaceId(spaceId);
    refuse();
    co_return OsTrustStatusInfo();
  }
  QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(QStringList) override {
    co_return QList<OsTrustStatusInfo>();
  }
  QCoro::Task<OsTrustStatusInfo> installSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    refuse();
    co_return OsTrustStatusInfo();
  }
  QCoro::Task<OsTrustStatusInfo> removeSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    refuse();
    co_return OsTrustStatusInfo();
  }
  QCoro::Task<ExportSpaceTrustAnchorResult> exportSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    co_return refused<ExportSpaceTrustAnchorResult>();
  }
};

}  // namespace

QString accountServiceUnavailableMessage() { return QString::fromUtf8("账号服务暂不可用"); }

std::shared_ptr<AuthGateway> unavailableAuthGateway() {
  static const auto gateway = std::make_shared<UnavailableAuthGateway>();
  return gateway;
}

QStringList normalizedSpaceIds(const QStringList& spaceIds) {
  QSet<QString> seen;
  QStringList ids;
  for (const auto& id : spaceIds) {
    const QString trimmed = core::utils::trimmed(id);
    if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
      seen.insert(trimmed);
      ids.append(trimmed);
    }
  }
  return ids;
}

void requireSpaceId(const QString& spaceId) {
  if (core::utils::isBlank(spaceId)) {
    throw AuthArgumentError(QStringLiteral("spaceId"), QString::fromUtf8("space_id 不能为空"));
  }
}

}  // namespace features::auth

namespace features::auth {

const core::state::Provider<std::shared_ptr<AuthGateway>> authGatewayProvider(
    [](core::state::Ref&) { return unavailableAuthGateway(); }, {.name = "authGatewayProvider"});

}  // namespace features::auth
