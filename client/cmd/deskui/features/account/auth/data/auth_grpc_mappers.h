/*
 * Declares stateless conversions used on both sides of a call: the two protocol... functions
 * prepare request fields, and the ...FromResponse functions turn a reply into a record. Protocol
 * enumerations cross this header as plain int, and messages only by reference, so including it
 * doesn't pull in the generated protobuf header.
 */
#pragma once

// Protocol values to the client's account records. Unknown enumeration numbers read as the
// client's unspecified (or default) member.

#include "features/account/auth/domain/auth_models.h"

#include <QDateTime>

#include <optional>

namespace google::protobuf {
// Forward declarations are enough because the functions below take these messages by reference. A
// source file that reads or builds one has to include the generated header itself.
class Timestamp;
}

namespace vantrel::facade::auth {
class AuthStatusResponse;
class GetRealNameStatusResponse;
class ListProfilesResponse;
class LoginResponse;
class OSTrustStatusResponse;
class ProfileResponse;
class SyncCertificatesResponse;
class ExportSpaceTrustAnchorResponse;
}  // namespace vantrel::facade::auth

namespace features::auth {

[[nodiscard]] ProfileRuntimeState mapProfileRuntimeState(int protocolState);
[[nodiscard]] OsTrustStatusKind mapOsTrustStatus(int protocolStatus);
[[nodiscard]] OsTrustScopeKind mapOsTrustScope(int protocolScope);
[[nodiscard]] RealNameVerificationStatus mapRealNameStatus(int protocolStatus);
// The result is an int, so a caller filling a request casts it back to the protocol's enumeration.
[[nodiscard]] int protocolLogoutMode(LogoutMode mode);
[[nodiscard]] int protocolCaptchaPurpose(AuthCaptchaPurpose purpose);

// Seconds only: the account status keeps whole seconds of its expiry.
[[nodiscard]] QDateTime localTimeOfSeconds(const google::protobuf::Timestamp& time);
// Seconds and milliseconds (nanoseconds divided down, toward zero).
[[nodiscard]] QDateTime localTimeOfMillis(const google::protobuf::Timestamp& time);

[[nodiscard]] AuthStatus authStatusFromResponse(const vantrel::facade::auth::AuthStatusResponse& response);
[[nodiscard]] LoginResult loginResultFromResponse(const vantrel::facade::auth::LoginResponse& response);
// Empty when the reply reports no success or has no user.
[[nodiscard]] std::optional<UserProfile> userProfileFromResponse(const vantrel::facade::auth::ProfileResponse& response);
[[nodiscard]] RealNameStatusResult realNameStatusFromResponse(
    const vantrel::facade::auth::GetRealNameStatusResponse& response);
[[nodiscard]] ListProfilesResult listProfilesFromResponse(const vantrel::facade::auth::ListProfilesResponse& response);
[[nodiscard]] SyncCertsResult syncCertsFromResponse(const vantrel::facade::auth::SyncCertificatesResponse& response);
// Also used per entry of a list reply.
[[nodiscard]] OsTrustStatusInfo osTrustStatusFromResponse(const vantrel::facade::auth::OSTrustStatusResponse& response);
[[nodiscard]] ExportSpaceTrustAnchorResult exportResultFromResponse(
    const vantrel::facade::auth::ExportSpaceTrustAnchorResponse& response);

}  // namespace features::auth
