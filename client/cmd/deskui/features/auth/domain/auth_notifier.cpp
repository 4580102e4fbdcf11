/*
 * Runs the account actions and keeps their loading flag and messages in one state. Each action
 * takes a liveness token and the gateway, marks the state as loading, awaits the call and turns an
 * exception into a failed result. It then writes the outcome and invalidates the providers whose
 * data may have changed.
 */
#include "features/auth/domain/auth_notifier.h"

#include "core/services/public_failure.h"
#include "features/auth/domain/auth_providers.h"

namespace features::auth {

namespace {

// Call only from inside a catch block, since it reads the exception being handled.
SimpleResult failedResult() {
  return SimpleResult{.success = false, .message = core::services::publicErrorMessage(std::current_exception())};
}

}  // namespace

// Changes only the flag, so an earlier message stays until the action ends.
void AuthNotifier::beginLoading() {
  auto loading = state();
  loading.isLoading = true;
  setState(loading);
}

// Sets one of the two messages and clears the other, so a success never leaves an old error
// behind.
void AuthNotifier::finishWith(const SimpleResult& result) {
  auto next = state();
  next.isLoading = false;
  next.errorMessage = result.success ? std::nullopt : std::optional<QString>(result.message);
  next.successMessage = result.success ? std::optional<QString>(result.message) : std::nullopt;
  setState(next);
}

QString AuthNotifier::logoutFailedMessage() { return QString::fromUtf8("退出失败，请重试"); }

QCoro::Task<LoginResult> AuthNotifier::login(QString email, QString password) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  // Unlike beginLoading(), this drops earlier messages and keeps only the last sign-in result.
  setState(AuthNotifierState{.isLoading = true, .lastLoginResult = state().lastLoginResult});
  LoginResult result;
  try {
    result = co_await gateway->login(std::move(email), std::move(password));
  } catch (...) {
    const auto failed = failedResult();
    result = LoginResult{.success = false, .message = failed.message};
  }
  // The notifier may have gone during the await, so its state and ref are left alone; the caller
  // still gets the result.
  if (!alive.isAlive()) {
    co_return result;
  }
  AuthNotifierState next{.isLoading = false, .lastLoginResult = result};
  if (result.success) {
    next.successMessage = result.message;
  } else {
    next.errorMessage = result.message;
  }
  setState(next);
  if (result.success) {
    ref().invalidate(authStatusProvider);
    ref().invalidate(localProfilesProvider);
  }
  co_return result;
}

QCoro::Task<bool> AuthNotifier::logout(LogoutOptions options) {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  beginLoading();
  // Empty means the call threw, false means the agent declined, and true means signed out.
  std::optional<bool> answer;
  QString failure;
  try {
    answer = co_await gateway->logout(options.mode, options.removeCerts);
  } catch (...) {
    failure = core::services::publicErrorMessage(std::current_exception());
  }
  if (!alive.isAlive()) {
    co_return answer.value_or(false);
  }
  if (answer && *answer) {
    // A fresh state also forgets the last sign-in result.
    setState(AuthNotifierState{});
    ref().invalidate(authStatusProvider);
    ref().invalidate(localProfilesProvider);
    co_return true;
  }
  auto next = state();
  next.isLoading = false;
  next.successMessage.reset();
  next.errorMessage = answer ? logoutFailedMessage() : failure;
  setState(next);
  co_return false;
}

QCoro::Task<SimpleResult> AuthNotifier::unbindCurrentDevice() {
  auto alive = token();
  auto gateway = ref().read(authGatewayProvider);
  beginLoading();
  SimpleResult result;
  try {
    result = co_await gateway->unbindCurrentDevice();
  } catch (...) {
    result = failedResult();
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
  beginLoading();
  SimpleResult result;
  try {
    result = co_await gateway->deleteLocalProfile(std::move(profileId));
  } catch (...) {
    result = failedResult();
  }
  if (!alive.isAlive()) {
    co_return result;
  }
  finishWith(result);
  // Invalidated on failure too, so the list is read again whatever the outcome.
  ref().invalidate(localProfilesProvider);
  co_return result;
}

}  // namespace features::auth
