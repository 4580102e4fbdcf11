/*
 * Converts the account service's protobuf replies into the client's own records, and two client
 * enumerations back into protocol numbers. The functions keep no state: the response mappers call
 * the enumeration, time and text helpers and return a finished record. A reply with success false
 * is still mapped, so its message reaches the caller; only the profile mapper turns it into an
 * empty optional. Timestamps are read only when the reply has them, and otherwise the record's
 * field keeps its default.
 */
#include "features/account/auth/data/auth_grpc_mappers.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/auth/auth.pb.h"

namespace features::auth {

namespace pb = vantrel::facade::auth;

namespace {

using protocol::common::fromStd;

QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& list) {
  QStringList out;
  out.reserve(list.size());
  for (const auto& item : list) {
    out.append(fromStd(item));
  }
  return out;
}

}  // namespace

ProfileRuntimeState mapProfileRuntimeState(int protocolState) {
  switch (protocolState) {
    case pb::PROFILE_RUNTIME_STATE_READY:
      return ProfileRuntimeState::ready;
    case pb::PROFILE_RUNTIME_STATE_SWITCHING:
      return ProfileRuntimeState::switching;
    case pb::PROFILE_RUNTIME_STATE_LOGGED_OUT:
      return ProfileRuntimeState::loggedOut;
    default:
      return ProfileRuntimeState::unspecified;
  }
}

OsTrustStatusKind mapOsTrustStatus(int protocolStatus) {
  // The client's kinds 1 to 6 are the protocol's numbers; invalidSpace (7) never comes from the wire.
  if (protocolStatus >= pb::OS_TRUST_STATUS_APP_ONLY && protocolStatus <= pb::OS_TRUST_STATUS_STALE_FINGERPRINT) {
    // The cast relies on both enumerations using the same numbers in this range. Renumbering
    // either one would give wrong kinds without a compile error, whereas the switches in the other
    // mappers match by name.
    return static_cast<OsTrustStatusKind>(protocolStatus);
  }
  return OsTrustStatusKind::unspecified;
}

OsTrustScopeKind mapOsTrustScope(int protocolScope) {
  switch (protocolScope) {
    case pb::OS_TRUST_SCOPE_CURRENT_USER:
      return OsTrustScopeKind::currentUser;
    case pb::OS_TRUST_SCOPE_LOCAL_MACHINE:
      return OsTrustScopeKind::localMachine;
    case pb::OS_TRUST_SCOPE_APP_ONLY:
      return OsTrustScopeKind::appOnly;
    default:
      return OsTrustScopeKind::unspecified;
  }
}

// Unknown and unspecified numbers end as notVerified, so a status this client doesn't know never
// counts as verified.
RealNameVerificationStatus mapRealNameStatus(int protocolStatus) {
  switch (protocolStatus) {
    case pb::REAL_NAME_STATUS_VERIFIED:
      return RealNameVerificationStatus::verified;
    case pb::REAL_NAME_STATUS_PENDING:
      return RealNameVerificationStatus::pending;
    case pb::REAL_NAME_STATUS_REJECTED:
      return RealNameVerificationStatus::rejected;
    default:
      return RealNameVerificationStatus::notVerified;
  }
}

// The switch has no default, so compilers that check enumeration switches can warn when a
// LogoutMode is added and not handled. The return after it is reached only by a value outside the
// listed modes.
int protocolLogoutMode(LogoutMode mode) {
  switch (mode) {
    case LogoutMode::signOut:
      return pb::LOGOUT_MODE_SIGN_OUT;
    case LogoutMode::switchAccount:
      return pb::LOGOUT_MODE_SWITCH_ACCOUNT;
    case LogoutMode::deleteLocalProfile:
      return pb::LOGOUT_MODE_DELETE_LOCAL_PROFILE;
    case LogoutMode::unbindDevice:
      return pb::LOGOUT_MODE_UNBIND_DEVICE;
  }
  return pb::LOGOUT_MODE_UNSPECIFIED;
}

int protocolCaptchaPurpose(AuthCaptchaPurpose purpose) {
  // Everything except login is sent as register, so a third purpose would need its own branch
  // here.
  return purpose == AuthCaptchaPurpose::login ? pb::AUTH_CAPTCHA_PURPOSE_LOGIN : pb::AUTH_CAPTCHA_PURPOSE_REGISTER;
}

QDateTime localTimeOfSeconds(const google::protobuf::Timestamp& time) {
  // The nanos are ignored: 10 s and 999999999 ns give 10000 ms.
  return QDateTime::fromMSecsSinceEpoch(time.seconds() * 1000, Qt::LocalTime);
}

QDateTime localTimeOfMillis(const google::protobuf::Timestamp& time) {
  // 10 s and 1500000 ns give 10001 ms; the integer division drops the remaining half millisecond.
  return QDateTime::fromMSecsSinceEpoch(time.seconds() * 1000 + time.nanos() / 1000000, Qt::LocalTime);
}

AuthStatus authStatusFromResponse(const pb::AuthStatusResponse& response) {
  AuthStatus status;
  status.loggedIn = response.logged_in();
  status.userId = fromStd(response.user_id());
  status.nodeId = fromStd(response.node_id());
  status.email = fromStd(response.email());
  status.displayName = fromStd(response.display_name());
  status.avatarUrl = fromStd(response.avatar_url());
  status.validCertCount = response.valid_cert_count();
  status.expiredCertCount = response.expired_cert_count();
  // Reading an absent timestamp gives protobuf's zero value, which would show as an expiry in
  // 1970. The check leaves nearestExpiry unset instead.
  if (response.has_nearest_expiry()) {
    status.nearestExpiry = localTimeOfSeconds(response.nearest_expiry());
  }
  status.activeProfileId = fromStd(response.active_profile_id());
  status.profileRuntimeState = mapProfileRuntimeState(response.profile_runtime_state());
  // The generation is a counter; values past 2^63 do not occur and would read as negative (no scope).
  status.profileGeneration = static_cast<qint64>(response.profile_generation());
  return status;
}

LoginResult loginResultFromResponse(const pb::LoginResponse& response) {
  // The values are matched to the record's members by position, here and in the other braced
  // results below. Reordering members of the same type would still compile and swap their
  // contents.
  return LoginResult{response.success(), fromStd(response.message()), texts(response.failed_space_ids())};
}

std::optional<UserProfile> userProfileFromResponse(const pb::ProfileResponse& response) {
  // A refused request and a reply without a user both give an empty optional. The reply's message
  // is not passed on, so a caller can't tell the two apart.
  if (!response.success() || !response.has_user()) {
    return std::nullopt;
  }
  return UserProfile{fromStd(response.user().display_name()), fromStd(response.user().email())};
}

RealNameStatusResult realNameStatusFromResponse(const pb::GetRealNameStatusResponse& response) {
  // Four texts follow one another here, so their order matters most. The verification time is
  // handed on as the text received, without parsing it as a date.
  return RealNameStatusResult{response.success(),
                              mapRealNameStatus(response.status()),
                              fromStd(response.masked_name()),
                              fromStd(response.masked_id_card()),
                              fromStd(response.verified_at()),
                              fromStd(response.message())};
}

ListProfilesResult listProfilesFromResponse(const pb::ListProfilesResponse& response) {
  ListProfilesResult result;
  result.success = response.success();
  // The profiles are copied whatever success says, so a caller has to look at the flag before it
  // takes an empty list to mean that there are none.
  for (const auto& p : response.profiles()) {
    result.profiles.append(LocalProfileSummary{fromStd(p.profile_id()), fromStd(p.email()), fromStd(p.display_name()), p.active()});
  }
  return result;
}

SyncCertsResult syncCertsFromResponse(const pb::SyncCertificatesResponse& response) {
  return SyncCertsResult{response.success(), response.synced_count(), texts(response.failed_space_ids()),
                         fromStd(response.message())};
}

// Serves the replies to the status, install and remove calls, and each entry of the list call. The
// error code and text are copied regardless of success.
OsTrustStatusInfo osTrustStatusFromResponse(const pb::OSTrustStatusResponse& response) {
  OsTrustStatusInfo info;
  info.success = response.success();
  info.message = fromStd(response.message());
  info.spaceId = fromStd(response.space_id());
  info.kind = mapOsTrustStatus(response.status());
  info.scope = mapOsTrustScope(response.scope());
  info.os = fromStd(response.os());
  info.installLocation = fromStd(response.install_location());
  info.fingerprintSha256 = fromStd(response.fingerprint_sha256());
  info.fingerprintSha1 = fromStd(response.fingerprint_sha1());
  info.subject = fromStd(response.subject());
  info.issuer = fromStd(response.issuer());
  // Each of the three times is checked by itself, since a reply may have some and lack others. A
  // missing one stays at the field's default instead of becoming 1970.
  if (response.has_not_before()) {
    info.notBefore = localTimeOfMillis(response.not_before());
  }
  if (response.has_not_after()) {
    info.notAfter = localTimeOfMillis(response.not_after());
  }
  if (response.has_last_verified_at()) {
    info.lastVerifiedAt = localTimeOfMillis(response.last_verified_at());
  }
  info.errorCode = fromStd(response.error_code());
  info.errorMessage = fromStd(response.error_message());
  return info;
}

ExportSpaceTrustAnchorResult exportResultFromResponse(const pb::ExportSpaceTrustAnchorResponse& response) {
  const auto& pem = response.certificate_pem();
  return ExportSpaceTrustAnchorResult{response.success(), fromStd(response.message()),
                                      QByteArray(pem.data(), static_cast<qsizetype>(pem.size())),
                                      fromStd(response.filename())};
}

}  // namespace features::auth
