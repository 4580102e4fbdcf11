#include "features/account/auth/domain/auth_models.h"

#include "core/utils/text_rules.h"

#include <array>

namespace features::auth {

namespace {

template <std::size_t N>
QString named(const char* type, const std::array<const char*, N>& names, int index) {
  const char* name = index >= 0 && index < static_cast<int>(N) ? names[static_cast<std::size_t>(index)] : "unknown";
  return QString::fromLatin1(type) + QLatin1Char('.') + QString::fromLatin1(name);
}

}  // namespace

QString enumText(ProfileRuntimeState value) {
  static constexpr std::array<const char*, 4> names{"unspecified", "ready", "switching", "loggedOut"};
  return named("ProfileRuntimeState", names, static_cast<int>(value));
}

QString enumText(RealNameVerificationStatus value) {
  static constexpr std::array<const char*, 4> names{"notVerified", "pending", "verified", "rejected"};
  return named("RealNameVerificationStatus", names, static_cast<int>(value));
}

QString enumText(OsTrustStatusKind value) {
  static constexpr std::array<const char*, 8> names{"unspecified", "appOnly",          "notInstalled", "installed",
                                                    "failed",      "unsupported",      "staleFingerprint",
                                                    "invalidSpace"};
  return named("OsTrustStatusKind", names, static_cast<int>(value));
}

QString enumText(OsTrustScopeKind value) {
  static constexpr std::array<const char*, 4> names{"unspecified", "currentUser", "localMachine", "appOnly"};
  return named("OsTrustScopeKind", names, static_cast<int>(value));
}

QString enumText(LogoutMode value) {
  static constexpr std::array<const char*, 4> names{"signOut", "switchAccount", "deleteLocalProfile", "unbindDevice"};
  return named("LogoutMode", names, static_cast<int>(value));
}

QString enumText(AuthCaptchaPurpose value) {
  static constexpr std::array<const char*, 2> names{"login", "register"};
  return named("AuthCaptchaPurpose", names, static_cast<int>(value));
}

bool AuthStatus::certExpiringSoon(const QDateTime& now) const {
  if (!nearestExpiry) {
    return false;
  }
  // Whole days toward zero: 6 days 23 hours is 6, and one past expiry is 0 or negative.
  const qint64 ms = now.msecsTo(*nearestExpiry);
  return ms / (24LL * 60 * 60 * 1000) < 7;
}

QString LocalProfileSummary::title() const {
  const QString name = core::utils::trimmed(displayName);
  if (!name.isEmpty()) {
    return name;
  }
  const QString mail = core::utils::trimmed(email);
  if (!mail.isEmpty()) {
    return mail;
  }
  return profileId;
}

QString OsTrustStatusInfo::displayMessage() const {
  if (!errorMessage.isEmpty()) {
    return errorMessage;
  }
  if (!message.isEmpty()) {
    return message;
  }
  switch (kind) {
    case OsTrustStatusKind::unspecified:
      return QString::fromUtf8("未知");
    case OsTrustStatusKind::appOnly:
      return QString::fromUtf8("仅 App 内信任");
    case OsTrustStatusKind::notInstalled:
      return QString::fromUtf8("未安装");
    case OsTrustStatusKind::installed:
      return QString::fromUtf8("已安装");
    case OsTrustStatusKind::failed:
      return QString::fromUtf8("检查失败");
    case OsTrustStatusKind::unsupported:
      return QString::fromUtf8("当前系统不支持");
    case OsTrustStatusKind::staleFingerprint:
      return QString::fromUtf8("指纹已变化");
    case OsTrustStatusKind::invalidSpace:
      return QString::fromUtf8("Space 无效");
  }
  return {};
}

OsTrustStatusInfo OsTrustStatusInfo::failedFor(const QString& spaceId, const QString& message) {
  OsTrustStatusInfo info;
  info.message = message;
  info.spaceId = spaceId;
  info.kind = OsTrustStatusKind::failed;
  return info;
}

}  // namespace features::auth
