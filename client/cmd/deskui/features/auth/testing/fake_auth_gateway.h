/*
 * Answers each gateway call from a public field and notes the call before deciding the outcome, so
 * calls that fail are recorded too. The methods are coroutines, so a scripted exception reaches
 * the caller when the task is awaited and not at the call itself. The fields are read at call
 * time; a test can change them between two calls.
 */
#pragma once

// A scripted account gateway for tests: answers what the test set and records the calls.

#include "core/async/completer.h"
#include "features/auth/domain/auth_gateway.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::auth::testing {

class FakeAuthGateway final : public AuthGateway {
 public:
  AuthStatus status = AuthStatus::signedOut();
  bool failStatus = false;
  LoginResult loginResult{.success = true, .message = QStringLiteral("ok")};
  std::optional<bool> logoutAnswer = true;  // none: the call raises
  SimpleResult unbindResult{.success = true, .message = QStringLiteral("unbound")};
  SimpleResult deleteResult{.success = true, .message = QStringLiteral("deleted")};
  ListProfilesResult profiles{.success = true};
  bool failProfiles = false;
  OsTrustStatusMap trust;
  bool failTrust = false;
  CertificateSyncResult syncResult{.success = true};
  // Set: the certificate sync waits for it.
  std::shared_ptr<core::async::Completer<CertificateSyncResult>> syncGate;

  QStringList calls;

  QCoro::Task<AuthStatus> getAuthStatus() override {
    calls << QStringLiteral("status");
    if (failStatus) {
      throw std::runtime_error("status failed");
    }
    co_return status;
  }
  QCoro::Task<LoginResult> login(QString email, QString) override {
    calls << QStringLiteral("login:") + email;
    co_return loginResult;
  }
  QCoro::Task<bool> logout(LogoutMode mode, bool) override {
    calls << (mode == LogoutMode::signOut ? QStringLiteral("logout:signOut") : QStringLiteral("logout:switchAccount"));
    // Three outcomes come from one field: true accepts, false refuses and an empty value raises.
    if (!logoutAnswer) {
      throw std::runtime_error("logout failed");
    }
    co_return *logoutAnswer;
  }
  QCoro::Task<SimpleResult> unbindCurrentDevice() override {
    calls << QStringLiteral("unbind");
    co_return unbindResult;
  }
  QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId) override {
    calls << QStringLiteral("delete:") + profileId;
    co_return deleteResult;
  }
  QCoro::Task<ListProfilesResult> listProfiles() override {
    calls << QStringLiteral("profiles");
    if (failProfiles) {
      throw std::runtime_error("profiles failed");
    }
    co_return profiles;
  }
  QCoro::Task<OsTrustStatusMap> osTrustStatuses(QStringList ids) override {
    calls << QStringLiteral("trust:") + ids.join(QLatin1Char(','));
    if (failTrust) {
      throw std::runtime_error("trust failed");
    }
    co_return trust;
  }
  QCoro::Task<CertificateSyncResult> syncCertificates(core::services::ProfileIdentityScope) override {
    calls << QStringLiteral("sync");
    // With a gate set, its outcome is the answer and syncResult is ignored, which lets a test look
    // at the state while a sync is running.
    if (syncGate) {
      co_return co_await syncGate->future();
    }
    co_return syncResult;
  }
};

}  // namespace features::auth::testing
