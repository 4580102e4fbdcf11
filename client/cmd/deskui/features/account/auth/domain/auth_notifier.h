#pragma once

// The one state holder through which every page performs an account action. Its state keeps
// the outcome of the last action for the pages to show; no action raises (except the captcha,
// whose failure the caller handles): a failure becomes the error message and a failed result.

#include "core/feedback/caught_failure.h"
#include "core/i18n/language.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace features::auth {

struct AuthNotifierState final {
  bool isLoading = false;
  std::optional<QString> errorMessage;
  std::optional<QString> successMessage;
  std::optional<LoginResult> lastLoginResult;
  // The failure whose public text the error message is; none for the node agent's or the client's
  // own words.
  std::exception_ptr errorCause;
  bool operator==(const AuthNotifierState&) const = default;

  // Both messages and the error's cause are always replaced (none when not given); the loading
  // flag and the last sign-in result are kept unless given.
  [[nodiscard]] AuthNotifierState copyWith(std::optional<QString> error, std::optional<bool> loading = std::nullopt,
                                           std::optional<QString> success = std::nullopt,
                                           std::optional<LoginResult> login = std::nullopt,
                                           std::exception_ptr errorCause = {}) const;
};

struct LogoutOptions final {
  LogoutMode mode = LogoutMode::signOut;
  bool removeCerts = false;
};

class AuthNotifier final : public core::state::Notifier<AuthNotifierState> {
 public:
  AuthNotifierState build() override { return {}; }

  // True on success (status and real-name status read again, the certificate summary as the
  // success message); false with the node agent's message or the public error message.
  QCoro::Task<bool> login(QString email, QString passwordHash, QString captchaId, QString captchaAnswer);
  QCoro::Task<RegisterResult> registerAccount(QString email, QString passwordHash, QString displayName,
                                              QString captchaId, QString captchaAnswer);
  QCoro::Task<VerificationMailResult> resendEmailVerification(QString email);
  // Raises what the gateway raises.
  QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose);
  // These two leave the state alone.
  QCoro::Task<PasswordResetResult> requestPasswordReset(QString email);
  QCoro::Task<PasswordResetResult> completePasswordReset(QString email, QString newPasswordHash, QString resetCode);
  QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email);
  QCoro::Task<ChangePasswordResult> changePassword(QString oldPasswordHash, QString newPasswordHash);
  QCoro::Task<DeleteAccountResult> deleteAccount(QString passwordHash);
  QCoro::Task<VerifyRealNameResult> verifyRealName(QString realName, QString idCardNumber);
  QCoro::Task<bool> logout(LogoutOptions options = {});
  QCoro::Task<SimpleResult> unbindCurrentDevice();
  QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId);
  // Both messages cleared; the loading flag and the last sign-in result kept.
  void clearError();

  [[nodiscard]] static QString logoutFailedMessage();
  [[nodiscard]] static QString profileUpdatedMessage();
  [[nodiscard]] static QString profileUpdateFailedMessage();
  [[nodiscard]] static QString passwordChangedMessage();
  [[nodiscard]] static QString realNameSubmittedMessage();

 private:
  void start();
  // Not loading; the result's message as the success or the error message.
  template <class R>
  void finishWith(const R& result);
  [[nodiscard]] core::i18n::Language language();
};

extern const core::state::NotifierProvider<AuthNotifier> authNotifierProvider;

// Waits for the status read after a sign-in: none once App shows the account signed in, else the
// error text that says why it does not (the read failed, or the node agent reports nobody).
QCoro::Task<std::optional<QString>> signInNotShown(core::state::ProviderContainer& container);

// The notice after a sign-in through a dialog whose own announcement was off, once App shows the
// account: the certificate summary of the last sign-in, as a warning when some spaces were not
// refreshed. While it does not show the account, the error of signInNotShown instead.
QCoro::Task<> announceLoginResult(core::state::ProviderContainer& container);

// An action's failure as the app's feedback posts it: a failed call's public text explains itself;
// the node agent's or the client's own words (`fallback` when there are none) carry the id and
// the guidance.
[[nodiscard]] core::feedback::CaughtFailure authFailureNotice(const std::optional<QString>& message,
                                                              const std::exception_ptr& cause, const QString& fallback);
[[nodiscard]] core::feedback::CaughtFailure authFailureNotice(const AuthNotifierState& state, const QString& fallback);
[[nodiscard]] core::feedback::CaughtFailure authFailureNotice(const SimpleResult& result);

}  // namespace features::auth
