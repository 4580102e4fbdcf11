#pragma once

// The account values the shell reads: status, sign-in outcome, local profiles and the
// operating-system trust state of space certificates.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace features::auth {

struct AuthStatus final {
  bool isLoggedIn = false;
  QString userId;
  QString email;
  QString displayName;
  bool operator==(const AuthStatus&) const = default;

  static AuthStatus signedOut() { return {}; }
};

enum class LogoutMode { signOut, switchAccount };

struct SimpleResult final {
  bool success = false;
  QString message;  // already user-facing
  bool operator==(const SimpleResult&) const = default;
};

struct LoginResult final {
  bool success = false;
  QString message;
  QStringList certificateRefreshFailedSpaces;
  bool operator==(const LoginResult&) const = default;
};

struct LocalProfileSummary final {
  QString profileId;
  QString email;
  QString displayName;
  bool isActive = false;
  bool operator==(const LocalProfileSummary&) const = default;
};

struct ListProfilesResult final {
  bool success = false;
  QList<LocalProfileSummary> profiles;
  bool operator==(const ListProfilesResult&) const = default;
};

enum class OsTrustStatusKind {
  unspecified = 0,
  appOnly = 1,
  notInstalled = 2,
  installed = 3,
  failed = 4,
  unsupported = 5,
  staleFingerprint = 6,
  invalidSpace = 7,
};

struct OsTrustStatusInfo final {
  QString spaceId;
  OsTrustStatusKind kind = OsTrustStatusKind::unspecified;
  QString errorMessage;
  bool operator==(const OsTrustStatusInfo&) const = default;
};

using OsTrustStatusMap = QHash<QString, OsTrustStatusInfo>;

// What a certificate refresh did: success, and the spaces whose certificates it could not renew.
struct CertificateSyncResult final {
  bool success = false;
  QStringList failedSpaces;
  bool operator==(const CertificateSyncResult&) const = default;
};

}  // namespace features::auth
