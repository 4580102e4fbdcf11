#pragma once

// The account as the client sees it: small immutable records that the account wrapper
// answers instead of protocol messages. Strings are never null (empty when the node agent
// sent nothing); times are local date-times, or none when the node agent sent none.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <optional>

namespace features::auth {

// The profile runtime as the account status reports it (a client type; the wrapper alone
// converts from the protocol's enumeration of the same name).
enum class ProfileRuntimeState { unspecified, ready, switching, loggedOut };
enum class RealNameVerificationStatus { notVerified, pending, verified, rejected };
enum class OsTrustStatusKind {
  unspecified = 0,
  appOnly = 1,
  notInstalled = 2,
  installed = 3,
  failed = 4,
  unsupported = 5,
  staleFingerprint = 6,
  // Never from the node agent: a blank space id.
  invalidSpace = 7,
};
enum class OsTrustScopeKind { unspecified, currentUser, localMachine, appOnly };
enum class LogoutMode { signOut, switchAccount, deleteLocalProfile, unbindDevice };
enum class AuthCaptchaPurpose { login, register_ };

// "Type.value", as the client's enumerations print.
[[nodiscard]] QString enumText(ProfileRuntimeState value);
[[nodiscard]] QString enumText(RealNameVerificationStatus value);
[[nodiscard]] QString enumText(OsTrustStatusKind value);
[[nodiscard]] QString enumText(OsTrustScopeKind value);
[[nodiscard]] QString enumText(LogoutMode value);
[[nodiscard]] QString enumText(AuthCaptchaPurpose value);

struct AuthStatus final {
  bool loggedIn = false;
  QString userId;
  QString nodeId;
  QString email;
  QString displayName;
  QString avatarUrl;
  int validCertCount = 0;
  int expiredCertCount = 0;
  std::optional<QDateTime> nearestExpiry;
  QString activeProfileId;
  ProfileRuntimeState profileRuntimeState = ProfileRuntimeState::unspecified;
  qint64 profileGeneration = 0;
  // Not on the wire: the node agent process that answered, as the connector numbers them
  // (NodeAgentConnector::nodeAgentInstance()); 0 when not known.
  std::uint64_t nodeAgent = 0;
  bool operator==(const AuthStatus&) const = default;

  // Signed out, nothing known: what the app reads before storage set-up is complete.
  static AuthStatus signedOut() { return {}; }
  // Whole days from now to the nearest expiry, truncated toward zero, are below 7 (a passed
  // expiry counts); false without one.
  [[nodiscard]] bool certExpiringSoon(const QDateTime& now) const;
};

struct LoginResult final {
  bool success = false;
  QString message;
  QStringList failedSpaceIds;
  bool operator==(const LoginResult&) const = default;
};

// The two-field answers of the account actions.
struct SimpleResult {
  bool success = false;
  QString message;  // the node agent's text, or the public error message of a failed call
  // The failed call's failure, whose public text the message is; none when the node agent answered.
  std::exception_ptr failure;
  bool operator==(const SimpleResult&) const = default;
};
struct RegisterResult final : SimpleResult {};
struct VerificationMailResult final : SimpleResult {};
struct PasswordResetResult final : SimpleResult {};
struct ChangePasswordResult final : SimpleResult {};
struct DeleteAccountResult final : SimpleResult {};
struct VerifyRealNameResult final : SimpleResult {};

struct UserProfile final {
  QString displayName;
  QString email;
  bool operator==(const UserProfile&) const = default;
};

struct AuthCaptcha final {
  QString challengeId;
  QByteArray imagePng;
  bool operator==(const AuthCaptcha&) const = default;
};

struct RealNameStatusResult final {
  bool success = false;
  RealNameVerificationStatus status = RealNameVerificationStatus::notVerified;
  QString maskedName;
  QString maskedIdCard;
  QString verifiedAt;  // as the node agent wrote it
  QString message;
  bool operator==(const RealNameStatusResult&) const = default;
};

struct LocalProfileSummary final {
  QString profileId;
  QString email;
  QString displayName;
  bool active = false;
  bool operator==(const LocalProfileSummary&) const = default;
  // The trimmed display name, else the trimmed e-mail, else the profile id as it is.
  [[nodiscard]] QString title() const;
};

struct ListProfilesResult final {
  bool success = false;
  QList<LocalProfileSummary> profiles;
  bool operator==(const ListProfilesResult&) const = default;
};

struct SyncCertsResult final {
  bool success = false;
  int syncedCount = 0;
  QStringList failedSpaceIds;
  QString message;
  bool operator==(const SyncCertsResult&) const = default;
};

struct OsTrustStatusInfo final {
  bool success = false;
  QString message;
  QString spaceId;
  OsTrustStatusKind kind = OsTrustStatusKind::unspecified;
  OsTrustScopeKind scope = OsTrustScopeKind::unspecified;
  QString os;
  QString installLocation;
  QString fingerprintSha256;
  QString fingerprintSha1;
  QString subject;
  QString issuer;
  std::optional<QDateTime> notBefore;
  std::optional<QDateTime> notAfter;
  std::optional<QDateTime> lastVerifiedAt;
  QString errorCode;
  QString errorMessage;
  bool operator==(const OsTrustStatusInfo&) const = default;

  // errorMessage, else message, else the kind's fixed text.
  [[nodiscard]] QString displayMessage() const;
  // success false, the text as message, kind failed, nothing else.
  [[nodiscard]] static OsTrustStatusInfo failedFor(const QString& spaceId, const QString& message);
};

using OsTrustStatusMap = QHash<QString, OsTrustStatusInfo>;

struct ExportSpaceTrustAnchorResult final {
  bool success = false;
  QString message;
  QByteArray certificatePem;
  QString filename;
  bool operator==(const ExportSpaceTrustAnchorResult&) const = default;
};

}  // namespace features::auth
