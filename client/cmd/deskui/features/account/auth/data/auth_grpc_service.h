#pragma once

// The client's only door to the node agent's account service. Each operation builds its
// request, calls with a fixed deadline and answers a client record; a transport failure is
// logged (the operation and the status code, never a request or a response) and raised as a
// public failure. The ten pre-authentication operations raise no app-wide access event; the
// others raise them through the service base.

#include "core/services/base_grpc_service.h"
#include "features/account/auth/domain/auth_gateway.h"

#include <chrono>
#include <memory>

namespace features::auth {

inline constexpr std::chrono::seconds kAuthStatusDeadline{5};
inline constexpr std::chrono::seconds kRealNameStatusDeadline{15};
inline constexpr std::chrono::seconds kListProfilesDeadline{10};
inline constexpr std::chrono::seconds kSyncCertificatesDeadline{60};
inline constexpr std::chrono::seconds kGetOsTrustDeadline{10};
inline constexpr std::chrono::seconds kListOsTrustDeadline{15};
inline constexpr std::chrono::seconds kChangeOsTrustDeadline{60};
inline constexpr std::chrono::seconds kExportOsTrustDeadline{15};

// What every account deletion request carries.
inline constexpr char kDeleteAccountConfirmation[] = "DELETE MY ACCOUNT";

class AuthGrpcService final : public core::services::BaseGrpcService, public AuthGateway {
 public:
  explicit AuthGrpcService(core::connection::NodeAgentConnector& connector);
  // The wrapper on the process-wide connector, created on first use and never replaced.
  [[nodiscard]] static AuthGrpcService& instance();
  // The gateway the root scope installs: the process-wide wrapper for the process-wide
  // connector, a wrapper of its own for any other.
  [[nodiscard]] static std::shared_ptr<AuthGateway> gatewayFor(core::connection::NodeAgentConnector& connector);

  QCoro::Task<AuthStatus> getAuthStatus() override;
  QCoro::Task<LoginResult> login(QString email, QString passwordHash, QString captchaId, QString captchaAnswer) override;
  QCoro::Task<RegisterResult> registerAccount(QString email, QString passwordHash, QString displayName,
                                              core::i18n::Language language, QString captchaId,
                                              QString captchaAnswer) override;
  QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose) override;
  QCoro::Task<VerificationMailResult> resendEmailVerification(QString email, core::i18n::Language language) override;
  QCoro::Task<PasswordResetResult> requestPasswordReset(QString email, core::i18n::Language language) override;
  QCoro::Task<PasswordResetResult> completePasswordReset(QString email, QString newPasswordHash,
                                                         QString resetCode) override;
  QCoro::Task<std::optional<UserProfile>> getProfile() override;
  QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email) override;
  QCoro::Task<ChangePasswordResult> changePassword(QString oldPasswordHash, QString newPasswordHash) override;
  QCoro::Task<DeleteAccountResult> deleteAccount(QString passwordHash) override;
  QCoro::Task<VerifyRealNameResult> verifyRealName(QString realName, QString idCardNumber) override;
  QCoro::Task<RealNameStatusResult> getRealNameStatus() override;
  QCoro::Task<bool> logout(LogoutMode mode, bool removeCerts) override;
  QCoro::Task<ListProfilesResult> listProfiles() override;
  QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId) override;
  QCoro::Task<SimpleResult> unbindCurrentDevice() override;
  QCoro::Task<SyncCertsResult> syncCertificates() override;
  QCoro::Task<OsTrustStatusInfo> getOSTrustStatus(QString spaceId) override;
  QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(QStringList spaceIds) override;
  QCoro::Task<OsTrustStatusInfo> installSpaceTrustAnchor(QString spaceId) override;
  QCoro::Task<OsTrustStatusInfo> removeSpaceTrustAnchor(QString spaceId) override;
  QCoro::Task<ExportSpaceTrustAnchorResult> exportSpaceTrustAnchor(QString spaceId) override;

 private:
  enum class FailurePath { preAuth, events };
  template <class Method>
  QCoro::Task<typename Method::Response> call(const char* operation, Method method, typename Method::Request request,
                                              std::chrono::milliseconds deadline, FailurePath path) const;
};

}  // namespace features::auth
