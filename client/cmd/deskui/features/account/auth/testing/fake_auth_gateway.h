/*
 * Plays the account gateway in tests from public fields: the test fills them, runs the code under
 * test, then reads calls and sent. A typical operation records itself, waits on its gate if one is
 * held, then raises the failure or copies out the answer set for it. Recording comes before the
 * wait and the answer is read after it, so a test can see that a held call arrived and still
 * change its outcome before release. The answers are independent: a successful login, profile
 * update or trust install leaves status, profile and trust as they were. Failures are thrown
 * inside coroutines, so they surface where the task is awaited.
 */
#pragma once

// A scripted account gateway for tests: answers what the test set and records the calls.
// A gate set for an operation name ("login", "sync", ...) makes that call wait for it.

#include "core/async/completer.h"
#include "core/services/public_failure.h"
#include "features/account/auth/domain/auth_gateway.h"

#include <QHash>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace features::auth::testing {

// How a read of the node agent fails through the account wrapper: unreachable, past its deadline,
// and an answer the client cannot use.
struct ReadFailure {
  const char* name;
  // Kept as an exception_ptr, so a case can be put into statusFailure, profileFailure or a similar
  // field and rethrown there repeatedly with its type intact.
  std::exception_ptr error;
};
// Builds the exceptions without throwing them. Codes 14 and 4 are gRPC's UNAVAILABLE and
// DEADLINE_EXCEEDED, turned into public failures here; the third case is an AuthFormatError with
// no gRPC status behind it.
inline std::vector<ReadFailure> readFailures() {
  using core::services::GrpcStatusError;
  using core::services::grpcPublicFailureFromError;
  return {
      {"unavailable", std::make_exception_ptr(grpcPublicFailureFromError(GrpcStatusError(14, "connection refused")))},
      {"past its deadline", std::make_exception_ptr(grpcPublicFailureFromError(GrpcStatusError(4, "deadline")))},
      {"a bad answer", std::make_exception_ptr(AuthFormatError(QStringLiteral("answer is incomplete")))},
  };
}


class FakeAuthGateway final : public AuthGateway {
 public:
  AuthStatus status = AuthStatus::signedOut();
  bool failStatus = false;
  // Set: the call raises it (before the flag of the same call is looked at).
  std::exception_ptr statusFailure;
  std::exception_ptr profileFailure;
  std::exception_ptr realNameFailure;
  LoginResult loginResult{.success = true, .message = QStringLiteral("ok")};
  bool failLogin = false;
  RegisterResult registerResult{{.success = true, .message = QString()}};
  // Captchas answered in turn (the last one repeats); empty: the call fails.
  QList<AuthCaptcha> captchas{{QStringLiteral("c1"), QByteArray("png1")}, {QStringLiteral("c2"), QByteArray("png2")},
                              {QStringLiteral("c3"), QByteArray("png3")}};
  VerificationMailResult resendResult{{.success = true, .message = QString()}};
  PasswordResetResult requestResetResult{{.success = true, .message = QStringLiteral("code sent")}};
  PasswordResetResult completeResetResult{{.success = true, .message = QStringLiteral("password reset")}};
  // Empty by default, which getProfile returns as a normal answer without a profile. A read that
  // fails needs profileFailure or failProfile.
  std::optional<UserProfile> profile;
  bool failProfile = false;
  // Returned by updateProfile whatever name and address it was given. An empty optional is handed
  // back as such and is not a failure.
  std::optional<UserProfile> updatedProfile = UserProfile{QStringLiteral("Ann"), QStringLiteral("ann@example.com")};
  ChangePasswordResult changePasswordResult{{.success = true, .message = QString()}};
  DeleteAccountResult deleteAccountResult{{.success = true, .message = QString()}};
  VerifyRealNameResult verifyRealNameResult{{.success = true, .message = QStringLiteral("agent text")}};
  RealNameStatusResult realName;
  bool failRealName = false;
  // false is an answer the caller gets back, which is not the same as the empty optional.
  std::optional<bool> logoutAnswer = true;  // none: the call raises
  SimpleResult unbindResult{.success = true, .message = QStringLiteral("unbound")};
  SimpleResult deleteResult{.success = true, .message = QStringLiteral("deleted")};
  bool failDeleteLocal = false;
  ListProfilesResult profiles{.success = true};
  bool failProfiles = false;
  // Set: listing the local profiles fails with it.
  std::exception_ptr profilesFailure;
  // A space without an entry is read in two ways: getOSTrustStatus makes up a successful answer
  // for it, listOSTrustStatuses leaves it out.
  OsTrustStatusMap trust;  // by space id, for the single and the list calls
  bool failTrust = false;
  // The answers of install and remove; none: the call raises.
  std::optional<OsTrustStatusInfo> installAnswer;
  std::optional<OsTrustStatusInfo> removeAnswer;
  ExportSpaceTrustAnchorResult exportResult;
  SyncCertsResult syncResult{.success = true};
  // Set: the certificate sync waits for it.
  std::shared_ptr<core::async::Completer<SyncCertsResult>> syncGate;
  // Looked up by the name an operation passes to gate(). Resend, real name status, logout, the
  // local profile calls, unbind and the list form of trust do not look here, and the certificate
  // sync has syncGate instead.
  QHash<QString, std::shared_ptr<core::async::Completer<void>>> gates;

  // Written before a gate or a scripted failure can stop the call, so a login that fails still
  // leaves its "login:" entry.
  QStringList calls;
  // The password digests and the request values that reached the gateway, in order.
  QStringList sent;

  QCoro::Task<AuthStatus> getAuthStatus() override {
    calls << QStringLiteral("status");
    co_await gate(QStringLiteral("status"));
    if (statusFailure) {
      std::rethrow_exception(statusFailure);
    }
    if (failStatus) {
      throw std::runtime_error("status failed");
    }
    // as_const makes co_return copy from a const lvalue, so the field keeps its value and the next
    // call gets the same answer. The other operations do the same.
    co_return std::as_const(status);
  }
  QCoro::Task<LoginResult> login(QString email, QString passwordHash, QString captchaId, QString answer) override {
    calls << QStringLiteral("login:") + email;
    // sent is one flat list, so positions depend on the calls before: a login adds three entries,
    // and a changePassword after it puts its digests at index 3 and 4.
    sent << passwordHash << captchaId << answer;
    co_await gate(QStringLiteral("login"));
    if (failLogin) {
      throw std::runtime_error("login failed");
    }
    co_return std::as_const(loginResult);
  }
  QCoro::Task<RegisterResult> registerAccount(QString email, QString passwordHash, QString displayName,
                                              core::i18n::Language language, QString captchaId,
                                              QString answer) override {
    calls << QStringLiteral("register:") + email;
    // The language is recorded as its enum number, third of the five entries this call adds.
    sent << passwordHash << displayName << QString::number(language) << captchaId << answer;
    co_await gate(QStringLiteral("register"));
    co_return std::as_const(registerResult);
  }
  QCoro::Task<AuthCaptcha> createAuthCaptcha(AuthCaptchaPurpose purpose) override {
    calls << (purpose == AuthCaptchaPurpose::login ? QStringLiteral("captcha:login") : QStringLiteral("captcha:register"));
    co_await gate(QStringLiteral("captcha"));
    if (captchas.isEmpty()) {
      throw std::runtime_error("no captcha");
    }
    // The default list answers c1, c2, c3, c3: the third call finds one element left, and first()
    // copies it without removing it.
    const auto next = captchas.size() > 1 ? captchas.takeFirst() : captchas.first();
    co_return next;
  }
  // Does not wait on a gate. The address goes into calls, the language number into sent.
  QCoro::Task<VerificationMailResult> resendEmailVerification(QString email, core::i18n::Language language) override {
    calls << QStringLiteral("resend:") + email;
    sent << QString::number(language);
    co_return std::as_const(resendResult);
  }
  // The language is not recorded, unlike in resendEmailVerification.
  QCoro::Task<PasswordResetResult> requestPasswordReset(QString email, core::i18n::Language) override {
    calls << QStringLiteral("requestReset:") + email;
    co_await gate(QStringLiteral("requestReset"));
    co_return std::as_const(requestResetResult);
  }
  QCoro::Task<PasswordResetResult> completePasswordReset(QString email, QString hash, QString code) override {
    calls << QStringLiteral("completeReset:") + email;
    sent << hash << code;
    co_await gate(QStringLiteral("completeReset"));
    co_return std::as_const(completeResetResult);
  }
  QCoro::Task<std::optional<UserProfile>> getProfile() override {
    calls << QStringLiteral("profile");
    co_await gate(QStringLiteral("profile"));
    if (profileFailure) {
      std::rethrow_exception(profileFailure);
    }
    if (failProfile) {
      throw std::runtime_error("profile failed");
    }
    co_return std::as_const(profile);
  }
  QCoro::Task<std::optional<UserProfile>> updateProfile(QString displayName, QString email) override {
    // The bar keeps the two values apart and is there even when one is empty: the name Ann with no
    // address gives "updateProfile:Ann|".
    calls << QStringLiteral("updateProfile:") + displayName + QLatin1Char('|') + email;
    co_await gate(QStringLiteral("updateProfile"));
    co_return std::as_const(updatedProfile);
  }
  QCoro::Task<ChangePasswordResult> changePassword(QString oldHash, QString newHash) override {
    calls << QStringLiteral("changePassword");
    sent << oldHash << newHash;
    co_await gate(QStringLiteral("changePassword"));
    co_return std::as_const(changePasswordResult);
  }
  QCoro::Task<DeleteAccountResult> deleteAccount(QString hash) override {
    calls << QStringLiteral("deleteAccount");
    sent << hash;
    co_await gate(QStringLiteral("deleteAccount"));
    co_return std::as_const(deleteAccountResult);
  }
  QCoro::Task<VerifyRealNameResult> verifyRealName(QString name, QString idCard) override {
    // Both values go into the calls entry and nothing into sent. A success does not touch
    // realName, so a test that reads the status afterwards sets that field as well.
    calls << QStringLiteral("verifyRealName:") + name + QLatin1Char('|') + idCard;
    co_await gate(QStringLiteral("verifyRealName"));
    co_return std::as_const(verifyRealNameResult);
  }
  QCoro::Task<RealNameStatusResult> getRealNameStatus() override {
    calls << QStringLiteral("realName");
    if (realNameFailure) {
      std::rethrow_exception(realNameFailure);
    }
    if (failRealName) {
      throw std::runtime_error("real name failed");
    }
    co_return std::as_const(realName);
  }
  QCoro::Task<bool> logout(LogoutMode mode, bool removeCerts) override {
    // section() keeps what follows the first dot of the enum's text, so a text "A.b" is recorded
    // as "logout:b", or "logout:b+certs" when certificates are removed too. A text without a dot
    // would leave that part empty.
    calls << QStringLiteral("logout:") + enumText(mode).section(QLatin1Char('.'), 1) +
                 (removeCerts ? QStringLiteral("+certs") : QString());
    if (!logoutAnswer) {
      throw std::runtime_error("logout failed");
    }
    co_return std::as_const(*logoutAnswer);
  }
  QCoro::Task<ListProfilesResult> listProfiles() override {
    calls << QStringLiteral("profiles");
    if (profilesFailure) {
      std::rethrow_exception(profilesFailure);
    }
    if (failProfiles) {
      throw std::runtime_error("profiles failed");
    }
    co_return std::as_const(profiles);
  }
  QCoro::Task<SimpleResult> deleteLocalProfile(QString profileId) override {
    // "delete:" plus an id is a local profile, while the account's own deletion is recorded as
    // "deleteAccount"; a match on the prefix "delete" alone hits both. The entry in profiles
    // stays.
    calls << QStringLiteral("delete:") + profileId;
    if (failDeleteLocal) {
      throw std::runtime_error("delete failed");
    }
    co_return std::as_const(deleteResult);
  }
  QCoro::Task<SimpleResult> unbindCurrentDevice() override {
    calls << QStringLiteral("unbind");
    co_return std::as_const(unbindResult);
  }
  QCoro::Task<SyncCertsResult> syncCertificates() override {
    calls << QStringLiteral("sync");
    // The value the test completes syncGate with becomes the answer, and syncResult is then not
    // used.
    if (syncGate) {
      co_return co_await syncGate->future();
    }
    co_return std::as_const(syncResult);
  }
  QCoro::Task<OsTrustStatusInfo> getOSTrustStatus(QString spaceId) override {
    // Runs before the call is recorded, so an id it throws on leaves no entry in calls. Install,
    // remove and export keep the same order.
    requireSpaceId(spaceId);
    calls << QStringLiteral("trust:") + spaceId;
    co_await gate(QStringLiteral("trust"));
    if (failTrust) {
      throw std::runtime_error("trust failed");
    }
    // A space the test did not set up gets a successful answer with its own id and the other
    // fields at their defaults.
    co_return trust.value(spaceId, OsTrustStatusInfo{.success = true, .spaceId = spaceId});
  }
  QCoro::Task<QList<OsTrustStatusInfo>> listOSTrustStatuses(QStringList ids) override {
    // Records the ids as passed, before normalizing: a and b give "trust:a,b". A list of one id
    // looks the same as the single call.
    calls << QStringLiteral("trust:") + ids.join(QLatin1Char(','));
    if (failTrust) {
      throw std::runtime_error("trust failed");
    }
    QList<OsTrustStatusInfo> infos;
    // Follows the order of the normalized ids and skips those without an entry in trust, so the
    // answer can be shorter than the question and empty without a failure.
    for (const auto& id : normalizedSpaceIds(ids)) {
      if (trust.contains(id)) {
        infos.append(trust.value(id));
      }
    }
    co_return infos;
  }
  QCoro::Task<OsTrustStatusInfo> installSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    calls << QStringLiteral("install:") + spaceId;
    co_await gate(QStringLiteral("install"));
    // Looked at after the wait, so a test may set the answer while the call is held. It is empty
    // by default, so an install fails until a test sets it, and trust is not updated by a success.
    if (!installAnswer) {
      throw std::runtime_error("install failed");
    }
    co_return std::as_const(*installAnswer);
  }
  QCoro::Task<OsTrustStatusInfo> removeSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    calls << QStringLiteral("remove:") + spaceId;
    co_await gate(QStringLiteral("remove"));
    if (!removeAnswer) {
      throw std::runtime_error("remove failed");
    }
    co_return std::as_const(*removeAnswer);
  }
  QCoro::Task<ExportSpaceTrustAnchorResult> exportSpaceTrustAnchor(QString spaceId) override {
    requireSpaceId(spaceId);
    calls << QStringLiteral("export:") + spaceId;
    co_await gate(QStringLiteral("export"));
    co_return std::as_const(exportResult);
  }

  // Makes the named operation wait until release(name).
  void hold(const QString& name) { gates.insert(name, std::make_shared<core::async::Completer<void>>()); }
  // take() removes the gate before completing it, so later calls of that name pass at once; for a
  // name that is not held it yields null and nothing happens. Holding a name twice replaces the
  // first completer, and release then wakes only calls that began after the second hold.
  void release(const QString& name) {
    if (auto held = gates.take(name)) {
      held->complete();
    }
  }

 private:
  // held keeps the completer alive in this coroutine's frame, since release() drops the map's
  // reference. An unknown name yields null and the task ends without waiting. name is a reference,
  // read before the wait and not after it.
  QCoro::Task<> gate(const QString& name) {
    if (auto held = gates.value(name)) {
      co_await held->future();
    }
  }
};

}  // namespace features::auth::testing
