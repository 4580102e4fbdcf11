#pragma once

// The node agent's account service as the client uses it: one operation per remote method.
// Passwords arrive here only as the lower-case hex SHA-256 of their UTF-8 text. A refusal by
// the node agent is an answer (success false with its message); a transport failure raises
// a public failure. The app installs the gRPC implementation in its root scope; the default
// answers "signed out" and refuses everything else, so views and tests without the node agent
// still work.

#include "core/i18n/language.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoroTask>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace features::auth {

// A caller's argument the operation refuses before anything is sent.
class AuthArgumentError final : public std::invalid_argument {
 public:
  AuthArgumentError(QString name, const QString& message)
      : std::invalid_argument(message.toStdString()), name_(std::move(name)) {}
  [[nodiscard]] const QString& name() const { return name_; }
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

 private:
  QString name_;
};

// An answer of the node agent that cannot be used.
class AuthFormatError final : public std::runtime_error {
 public:
  explicit AuthFormatError(const QString& message) : std::runtime_error(message.toStdString()) {}
  [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

class AuthGateway {
 public:
  virtual ~AuthGateway() = default;

  virtual QCoro::Task<AuthStatus> getAuthStatus() = 0;
  virtual QCoro::Task<LoginResult> login(QString email, QString passwordHash, QString captchaId,
                                         QString captchaAnswer) = 0;
  virtual QCoro::Task<RegisterResult> registerAccount(QString email, QString passwordHash, QString displayName,
                                                      core::i18n::Language language, QString captchaId,
                                                      QString captchaAnswer) = 0;
  // Raises a format error when the answer lacks a challenge id or an image.
  virtual QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose) = 0;
  virtual QCoro::Task<VerificationMailResult> resendEmailVerification(QString email, core::i18n::Language language) = 0;
  virtual QCoro::Task<PasswordResetResult> requestPasswordReset(QString email, core::i18n::Language language) = 0;
  virtual QCoro::Task<PasswordResetResult> completePasswordReset(QString email, QString newPasswordHash,
                                                                 QString resetCode) = 0;
  // None unless the node agent answered success with a user.
  virtual QCoro::Task<std::optional<UserProfile>> getProfile() = 0;
  virtual QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email) = 0;
  virtual QCoro::Task<ChangePasswordResult> changePassword(QString oldPasswordHash, QString newPasswordHash) = 0;
  virtual QCoro::Task<DeleteAccountResult> deleteAccount(QString passwordHash) = 0;
  virtual QCoro::Task<VerifyRealNameResult> verifyRealName(QString realName, QString idCardNumber) = 0;
  virtual QCoro::Task<RealNameStatusResult> getRealNameStatus() = 0;
  // The node agent's success flag.
  virtual QCoro::Task<bool> logout(LogoutMode mode, bool removeCerts) = 0;
  virtual QCoro::Task<ListProfilesResult> listProfiles() = 0;
  virtual QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId) = 0;
  virtual QCoro::Task<SimpleResult> unbindCurrentDevice() = 0;
  virtual QCoro::Task<SyncCertsResult> syncCertificates() = 0;
  // The four single-space trust operations raise an argument error for a blank id and send
  // any other id untrimmed.
  virtual QCoro::Task<OsTrustStatusInfo> getOSTrustStatus(QString spaceId) = 0;
  // Sends the ids trimmed, without empty ones and repeats, in the order of first occurrence.
  virtual QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(QStringList spaceIds) = 0;
  virtual QCoro::Task<OsTrustStatusInfo> installSpaceTrustAnchor(QString spaceId) = 0;
  virtual QCoro::Task<OsTrustStatusInfo> removeSpaceTrustAnchor(QString spaceId) = 0;
  virtual QCoro::Task<ExportSpaceTrustAnchorResult> exportSpaceTrustAnchor(QString spaceId) = 0;
};

// The message of every refused account call while the account service is missing.
[[nodiscard]] QString accountServiceUnavailableMessage();

[[nodiscard]] std::shared_ptr<AuthGateway> unavailableAuthGateway();

extern const core::state::Provider<std::shared_ptr<AuthGateway>> authGatewayProvider;

// The ids a list call sends: trimmed, empty ones dropped, repeats dropped keeping the first.
[[nodiscard]] QStringList normalizedSpaceIds(const QStringList& spaceIds);

// The argument error of a blank space id, raised before anything is sent.
void requireSpaceId(const QString& spaceId);

}  // namespace features::auth
