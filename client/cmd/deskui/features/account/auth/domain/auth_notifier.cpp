#include "features/account/auth/domain/auth_notifier.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/domain/auth_providers.h"

namespace features::auth {

namespace {

template <class R>
R failedWith(std::exception_ptr failure) {
  R result;
  result.success = false;
  result.message = core::services::publicErrorMessage(failure);
  result.failure = std::move(failure);
  return result;
}

}  // namespace

AuthNotifierState AuthNotifierState::copyWith(std::optional<QString> error, std::optional<bool> loading,
                                              std::optional<QString> success,
                                              std::optional<LoginResult> login, std::exception_ptr errorCause) const {
  AuthNotifierState next;
  next.errorCause = std::move(errorCause);
  next.isLoading = loading.value_or(isLoading);
  next.errorMessage = std::move(error);
  next.successMessage = std::move(success);
  next.lastLoginResult = login ? std::move(login) : lastLoginResult;
  return next;
}

QString AuthNotifier::logoutFailedMessage() { return QString::fromUtf8("退出失败，请重试"); }
QString AuthNotifier::profileUpdatedMessage() { return QString::fromUtf8("资料已更新"); }
QString AuthNotifier::profileUpdateFailedMessage() { return QString::fromUtf8("更新失败"); }
QString AuthNotifier::passwordChangedMessage() { return QString::fromUtf8("密码已修改"); }
QString AuthNotifier::realNameSubmittedMessage() { return QString::fromUtf8("实名认证已提交"); }

void AuthNotifier::start() { setState(state().copyWith(std::nullopt, true)); }

template <class R>
void AuthNotifier::finishWith(const R& result) {
  if (result.success) {
    setState(state().copyWith(std::nullopt, false, result.message));
  } else {
    setState(state().copyWith(result.message, false, std::nullopt, std::nullopt, result.failure));
  }
}

core::i18n::Language AuthNotifier::language() { return ref().read(core::i18n::languageProvider); }

void AuthNotifier::clearError() { setState(state().copyWith(std::nullopt)); }

QCoro::Task<bool> AuthNotifier::login(QString email, QString passwordHash, QString captchaId, QString captchaAnswer) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  std::optional<LoginResult> result;
  std::exception_ptr failure;
  try {
    result = co_await gateway->login(std::move(email), std::move(passwordHash), std::move(captchaId),
                                     std::move(captchaAnswer));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return result && result->success;
  }
  if (!result) {
    setState(state().copyWith(core::services::publicErrorMessage(failure), false, std::nullopt, std::nullopt, failure));
    co_return false;
  }
  if (!result->success) {
    setState(state().copyWith(result->message, false, std::nullopt, *result));
    co_return false;
  }
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  setState(state().copyWith(std::nullopt, false, formatLoginCertificateSummary(*result, table), *result));
  ref().read(authStatusMemoryProvider)->actionConfirmed(false);
  ref().invalidate(authStatusProvider);
  ref().invalidate(realNameStatusProvider);
  co_return true;
}

QCoro::Task<RegisterResult> AuthNotifier::registerAccount(QString email, QString passwordHash, QString displayName,
                                                          QString captchaId, QString captchaAnswer) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  const auto lang = language();
  start();
  RegisterResult result;
  try {
    result = co_await gateway->registerAccount(std::move(email), std::move(passwordHash), std::move(displayName), lang,
                                               std::move(captchaId), std::move(captchaAnswer));
  } catch (...) {
    result = failedWith<RegisterResult>(std::current_exception());
  }
  if (alive.isAlive()) {
    finishWith(result);
  }
  co_return result;
}

QCoro::Task<VerificationMailResult> AuthNotifier::resendEmailVerification(QString email) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  const auto lang = language();
  start();
  VerificationMailResult result;
  try {
    result = co_await gateway->resendEmailVerification(std::move(email), lang);
  } catch (...) {
    result = failedWith<VerificationMailResult>(std::current_exception());
  }
  if (alive.isAlive()) {
    finishWith(result);
  }
  co_return result;
}

QCoro::Task<AuthCaptcha> AuthNotifier::createAuthCaptcha(AuthCaptchaPurpose purpose) {
  auto gateway = ref().read(authGatewayProvider);
  co_return co_await gateway->createAuthCaptcha(purpose);
}

QCoro::Task<PasswordResetResult> AuthNotifier::requestPasswordReset(QString email) {
  auto gateway = ref().read(authGatewayProvider);
  const auto lang = language();
  try {
    co_return co_await gateway->requestPasswordReset(std::move(email), lang);
  } catch (...) {
    co_return failedWith<PasswordResetResult>(std::current_exception());
  }
}

QCoro::Task<PasswordResetResult> AuthNotifier::completePasswordReset(QString email, QString newPasswordHash,
                                                                     QString resetCode) {
  auto gateway = ref().read(authGatewayProvider);
  try {
    co_return co_await gateway->completePasswordReset(std::move(email), std::move(newPasswordHash),
                                                      std::move(resetCode));
  } catch (...) {
    co_return failedWith<PasswordResetResult>(std::current_exception());
  }
}

QCoro::Task<std::optional<UserProfile>> AuthNotifier::updateProfile(QString displayName, QString email) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  std::optional<UserProfile> profile;
  std::exception_ptr failure;
  try {
    profile = co_await gateway->updateProfile(std::move(displayName), std::move(email));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return profile;
  }
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  if (failure) {
    setState(state().copyWith(core::services::publicErrorMessage(failure), false, std::nullopt, std::nullopt, failure));
  } else if (profile) {
    setState(state().copyWith(std::nullopt, false,
                              core::i18n::tr(table, QStringLiteral("auth.profile_updated"), profileUpdatedMessage())));
    ref().invalidate(authStatusProvider);
  } else {
    setState(state().copyWith(
        core::i18n::tr(table, QStringLiteral("auth.profile_update_failed"), profileUpdateFailedMessage()), false));
  }
  co_return profile;
}

QCoro::Task<ChangePasswordResult> AuthNotifier::changePassword(QString oldPasswordHash, QString newPasswordHash) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  ChangePasswordResult result;
  try {
    result = co_await gateway->changePassword(std::move(oldPasswordHash), std::move(newPasswordHash));
  } catch (...) {
    result = failedWith<ChangePasswordResult>(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  if (result.success) {
    const auto table = ref().read(core::i18n::effectiveI18nProvider);
    setState(state().copyWith(std::nullopt, false,
                              core::i18n::tr(table, QStringLiteral("auth.password_changed"), passwordChangedMessage())));
  } else {
    setState(state().copyWith(result.message, false));
  }
  co_return result;
}

QCoro::Task<DeleteAccountResult> AuthNotifier::deleteAccount(QString passwordHash) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  DeleteAccountResult result;
  try {
    result = co_await gateway->deleteAccount(std::move(passwordHash));
  } catch (...) {
    result = failedWith<DeleteAccountResult>(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  if (result.success) {
    setState(AuthNotifierState{});
    ref().read(authStatusMemoryProvider)->actionConfirmed(true);
    ref().invalidate(authStatusProvider);
    ref().invalidate(realNameStatusProvider);
  } else {
    setState(state().copyWith(result.message, false));
  }
  co_return result;
}

QCoro::Task<VerifyRealNameResult> AuthNotifier::verifyRealName(QString realName, QString idCardNumber) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  VerifyRealNameResult result;
  try {
    result = co_await gateway->verifyRealName(std::move(realName), std::move(idCardNumber));
  } catch (...) {
    result = failedWith<VerifyRealNameResult>(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  if (result.success) {
    // The client's own text, not the node agent's.
    const auto table = ref().read(core::i18n::effectiveI18nProvider);
    setState(state().copyWith(std::nullopt, false,
                              core::i18n::tr(table, QStringLiteral("auth.real_name_submitted"), realNameSubmittedMessage())));
    ref().invalidate(realNameStatusProvider);
  } else {
    setState(state().copyWith(result.message, false));
  }
  co_return result;
}

QCoro::Task<bool> AuthNotifier::logout(LogoutOptions options) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  std::optional<bool> answer;
  std::exception_ptr failure;
  try {
    answer = co_await gateway->logout(options.mode, options.removeCerts);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return answer.value_or(false);
  }
  if (answer && *answer) {
    setState(AuthNotifierState{});
    // What the node agent confirmed stands even when the status cannot be read right after.
    ref().read(authStatusMemoryProvider)->actionConfirmed(true);
    ref().invalidate(authStatusProvider);
    ref().invalidate(realNameStatusProvider);
    ref().invalidate(localProfilesProvider);
    co_return true;
  }
  if (answer) {
    const auto table = ref().read(core::i18n::effectiveI18nProvider);
    setState(state().copyWith(core::i18n::tr(table, QStringLiteral("auth.logout_failed"), logoutFailedMessage()), false));
    co_return false;
  }
  setState(state().copyWith(core::services::publicErrorMessage(failure), false, std::nullopt, std::nullopt, failure));
  co_return false;
}

QCoro::Task<SimpleResult> AuthNotifier::unbindCurrentDevice() {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  SimpleResult result;
  try {
    result = co_await gateway->unbindCurrentDevice();
  } catch (...) {
    result = failedWith<SimpleResult>(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  finishWith(result);
  if (result.success) {
    ref().invalidate(authStatusProvider);
    ref().invalidate(localProfilesProvider);
  }
  co_return result;
}

QCoro::Task<SimpleResult> AuthNotifier::deleteLocalProfile(QString profileId) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  start();
  SimpleResult result;
  bool answered = false;
  try {
    result = co_await gateway->deleteLocalProfile(std::move(profileId));
    answered = true;
  } catch (...) {
    result = failedWith<SimpleResult>(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  finishWith(result);
  // Read again after any answer of the node agent, not after a failed call.
  if (answered) {
    ref().invalidate(localProfilesProvider);
  }
  co_return result;
}

QCoro::Task<std::optional<QString>> signInNotShown(core::state::ProviderContainer& container) {
  const auto alive = container.liveness();
  std::exception_ptr failure;
  bool signedIn = false;
  try {
    signedIn = (co_await container.read(authStatusProvider.future())).loggedIn;
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive.expired() || signedIn) {
    co_return std::nullopt;
  }
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  if (failure) {
    core::log::Log::e(QString::fromUtf8("登录后读取登录状态失败"), core::log::LogError::of(failure));
    co_return core::i18n::tr(table, QStringLiteral("auth.login_status_unreadable"),
                             QString::fromUtf8("登录请求已完成，但暂时无法读取登录状态：{error}"),
                             {{QStringLiteral("error"), core::services::publicErrorMessage(failure)}});
  }
  co_return core::i18n::tr(table, QStringLiteral("auth.login_not_effective"),
                           QString::fromUtf8("登录未生效：本地服务仍报告未登录，请重试"));
}

QCoro::Task<> announceLoginResult(core::state::ProviderContainer& container) {
  const auto alive = container.liveness();
  const auto notShown = co_await signInNotShown(container);
  if (alive.expired()) {
    co_return;
  }
  const auto table = container.read(core::i18n::effectiveI18nProvider);
  const auto last = container.read(authNotifierProvider).lastLoginResult;
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (notShown) {
    feedback.error(*notShown);
  } else if (!last) {
    feedback.success(core::i18n::tr(table, QStringLiteral("user_menu.login_success"), QString::fromUtf8("登录成功")));
  } else if (!last->failedSpaceIds.isEmpty()) {
    feedback.warning(formatLoginCertificateSummary(*last, table));
  } else {
    feedback.success(formatLoginCertificateSummary(*last, table));
  }
}

}  // namespace features::auth

namespace features::auth {

const core::state::NotifierProvider<AuthNotifier> authNotifierProvider({.name = "authNotifierProvider"});

core::feedback::CaughtFailure authFailureNotice(const std::optional<QString>& message, const std::exception_ptr& cause,
                                                const QString& fallback) {
  if (message && cause) return core::feedback::publicFailureTold(cause, *message);
  return {message.value_or(fallback), core::feedback::AppFeedbackFailureOrigin::service,
          core::feedback::AppFeedbackMessageForm::bare};
}

core::feedback::CaughtFailure authFailureNotice(const AuthNotifierState& state, const QString& fallback) {
  return authFailureNotice(state.errorMessage, state.errorCause, fallback);
}

core::feedback::CaughtFailure authFailureNotice(const SimpleResult& result) {
  return authFailureNotice(result.message, result.failure, result.message);
}

}  // namespace features::auth
