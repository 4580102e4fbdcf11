#pragma once

// The account operations the shell starts: sign-in, sign-out, unbinding this device and
// deleting a local profile. Each keeps its outcome in the state for the views to report.

#include "core/state/state.h"
#include "features/auth/domain/auth_models.h"

#include <QCoroTask>

#include <optional>

namespace features::auth {

struct AuthNotifierState final {
  bool isLoading = false;
  std::optional<QString> errorMessage;
  std::optional<QString> successMessage;
  std::optional<LoginResult> lastLoginResult;
  bool operator==(const AuthNotifierState&) const = default;
};

struct LogoutOptions final {
  LogoutMode mode = LogoutMode::signOut;
  bool removeCerts = false;
};

class AuthNotifier final : public core::state::Notifier<AuthNotifierState> {
 public:
  AuthNotifierState build() override { return {}; }

  // Keeps the result as the last login result; on success invalidates the account status and
  // the local profiles. Never raises.
  QCoro::Task<LoginResult> login(QString email, QString password);
  // True on success (state reset, account status, real-name status and local profiles
  // invalidated); false with the error message in the state otherwise. Never raises.
  QCoro::Task<bool> logout(LogoutOptions options = {});
  QCoro::Task<SimpleResult> unbindCurrentDevice();
  QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId);

  // The message stored when the agent refuses to sign out.
  [[nodiscard]] static QString logoutFailedMessage();

 private:
  void beginLoading();
  // Not loading, and the result's message as the error or the success message.
  void finishWith(const SimpleResult& result);
};

inline const core::state::NotifierProvider<AuthNotifier> authNotifierProvider({.name = "authNotifierProvider"});

}  // namespace features::auth
