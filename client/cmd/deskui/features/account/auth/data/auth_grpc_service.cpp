/*
 * Carries out the client's account operations as unary gRPC calls to the node agent. Each public
 * method fills a request, passes it to call() with a method constant, a deadline and a failure
 * path, and maps the reply to a client record. Failures come in two forms: a failed call throws,
 * while a reply the agent answered with success false returns normally with its flag and message.
 * The failure path separates calls that may come before sign-in from those whose errors go through
 * the shared gRPC error handling. Nothing is kept between calls, so any needed order, such as a
 * captcha before a login, is up to the caller.
 */
#include "features/account/auth/data/auth_grpc_service.h"
#include "core/i18n/language_wire.h"

#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/connection/rpc_status.h"
#include "core/log/log.h"
#include "features/account/auth/data/auth_grpc_mappers.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/auth/auth.pb.h"

namespace features::auth {

namespace pb = vantrel::facade::auth;
using core::connection::UnaryMethod;

namespace {

// Name gives both the constant and the last part of the path: Login becomes kLogin with
// "/vantrel.facade.auth.AuthFacadeService/Login". It has to be spelled exactly as in the protocol,
// since a wrong name compiles and fails only when called.
#define AUTH_METHOD(Name, Request, Response) \
  constexpr UnaryMethod<pb::Request, pb::Response> k##Name{"/vantrel.facade.auth.AuthFacadeService/" #Name};

// The request and response types are part of each constant, so call() accepts only the matching
// request and returns the matching reply. Several methods share a reply type, such as
// OSTrustStatusResponse for reading, installing and removing, and so share one mapper.
AUTH_METHOD(Register, RegisterRequest, RegisterResponse)
AUTH_METHOD(ResendEmailVerification, ResendEmailVerificationRequest, ResendEmailVerificationResponse)
AUTH_METHOD(RequestPasswordReset, RequestPasswordResetRequest, RequestPasswordResetResponse)
AUTH_METHOD(CompletePasswordReset, CompletePasswordResetRequest, CompletePasswordResetResponse)
AUTH_METHOD(CreateAuthCaptcha, CreateAuthCaptchaRequest, CreateAuthCaptchaResponse)
AUTH_METHOD(Login, LoginRequest, LoginResponse)
AUTH_METHOD(Logout, LogoutRequest, LogoutResponse)
AUTH_METHOD(GetAuthStatus, GetAuthStatusRequest, AuthStatusResponse)
AUTH_METHOD(GetProfile, GetProfileRequest, ProfileResponse)
AUTH_METHOD(UpdateProfile, UpdateProfileRequest, ProfileResponse)
AUTH_METHOD(SyncCertificates, SyncCertificatesRequest, SyncCertificatesResponse)
AUTH_METHOD(GetOSTrustStatus, GetOSTrustStatusRequest, OSTrustStatusResponse)
AUTH_METHOD(ListOSTrustStatuses, ListOSTrustStatusesRequest, ListOSTrustStatusesResponse)
AUTH_METHOD(InstallSpaceTrustAnchor, InstallSpaceTrustAnchorRequest, OSTrustStatusResponse)
AUTH_METHOD(RemoveSpaceTrustAnchor, RemoveSpaceTrustAnchorRequest, OSTrustStatusResponse)
AUTH_METHOD(ExportSpaceTrustAnchor, ExportSpaceTrustAnchorRequest, ExportSpaceTrustAnchorResponse)
AUTH_METHOD(ChangePassword, ChangePasswordRequest, ChangePasswordResponse)
AUTH_METHOD(DeleteAccount, DeleteAccountRequest, DeleteAccountResponse)
AUTH_METHOD(VerifyRealName, VerifyRealNameRequest, VerifyRealNameResponse)
AUTH_METHOD(GetRealNameStatus, GetRealNameStatusRequest, GetRealNameStatusResponse)
AUTH_METHOD(ListProfiles, ListProfilesRequest, ListProfilesResponse)
AUTH_METHOD(DeleteLocalProfile, DeleteLocalProfileRequest, DeleteLocalProfileResponse)
AUTH_METHOD(UnbindCurrentDevice, UnbindCurrentDeviceRequest, UnbindCurrentDeviceResponse)

#undef AUTH_METHOD

const core::log::TaggedLogger& authGrpcServiceLogger() {
  // Created on first use rather than at program start, so it doesn't depend on the order in which
  // static objects are built.
  static const core::log::TaggedLogger log(QStringLiteral("AuthGrpc"));
  return log;
}

// Going from seconds to milliseconds loses nothing: 5 s becomes 5000 ms.
std::chrono::milliseconds ms(std::chrono::seconds s) { return std::chrono::duration_cast<std::chrono::milliseconds>(s); }

using protocol::common::toStd;

QString codeName(const grpc::Status& status) {
  return QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(status.error_code())).data());
}

// The failure of a call that may come before any sign-in: mapped and logged, no app-wide event.
core::services::GrpcPublicFailure preAuthFailure(const grpc::Status& status) {
  auto failure = core::services::grpcPublicFailureFromError(status);
  // Writes both the transport code and the public code it was mapped to, with the diagnostic id to
  // find the failure again. Only the status is available here, so no request field can end up in
  // this line.
  authGrpcServiceLogger().w(QStringLiteral("PRE_AUTH 调用失败: transportCode=") + codeName(status) + QStringLiteral(" publicCode=") +
             core::services::errorCodeName(failure.code()) + QStringLiteral(" diagnosticId=") + failure.diagnosticId());
  return failure;
}

// For replies of which only success and message are wanted. The caller names R and the reply type
// is deduced; other fields of the reply are dropped, and other members of R keep their defaults.
template <class R, class Response>
R twoFields(const Response& response) {
  R result;
  result.success = response.success();
  result.message = QString::fromStdString(response.message());
  return result;
}

}  // namespace

AuthGrpcService::AuthGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("AuthGrpcService"), connector) {}

AuthGrpcService& AuthGrpcService::instance() {
  // Allocated once and never deleted, so no destructor runs at exit while other static objects are
  // being taken down, and the reference stays valid to the end.
  static auto* service = new AuthGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

std::shared_ptr<AuthGateway> AuthGrpcService::gatewayFor(core::connection::NodeAgentConnector& connector) {
  if (&connector == &core::connection::NodeAgentConnector::instance()) {
    // The deleter does nothing because instance() owns this object. With the default one, the last
    // holder to let go would delete the service that instance() keeps returning.
    return std::shared_ptr<AuthGateway>(&instance(), [](AuthGateway*) {});
  }
  // Another connector gets a service of its own, made anew on each call and deleted with its last
  // holder.
  return std::make_shared<AuthGrpcService>(connector);
}

// The one way to the wire for the methods below: get the client, send, await, then return the
// reply or throw. The request is taken by value and moved on, so it belongs to the coroutine while
// it is suspended. The operation name is a bare pointer read after the await, so it has to outlive
// the call; the callers pass string literals.
template <class Method>
QCoro::Task<typename Method::Response> AuthGrpcService::call(const char* operation, Method method,
                                                             typename Method::Request request,
                                                             std::chrono::milliseconds deadline,
                                                             FailurePath path) const {
  // Throws the connector's state error before anything is built when there is no channel.
  const auto stub = client();
  const auto options = createCallOptions(deadline);
  // A transport failure comes back as a status in the result, so it has to be checked before the
  // response is used.
  auto result = co_await stub.unary(method, std::move(request), options);
  if (!result.ok()) {
    // Logged for both paths. A failed preAuth call therefore leaves two lines, this one with the
    // operation and the one from preAuthFailure with the public code.
    authGrpcServiceLogger().e(QString::fromLatin1(operation) + QStringLiteral(" 失败: code=") + codeName(result.status),
               core::log::LogError::named(QStringLiteral("GrpcError")));
    // Chosen by the calling method, not by whether a user is signed in at the moment. Giving a
    // sign-in call the events path would treat its failure like that of a signed-in session.
    if (path == FailurePath::preAuth) {
      throw preAuthFailure(result.status);
    }
    throw handleGrpcError(result.status);
  }
  // Not const, so that co_return can move the reply out instead of copying it.
  typename Method::Response response = std::move(result.response);
  co_return response;
}

QCoro::Task<AuthStatus> AuthGrpcService::getAuthStatus() {
  // The process asked: a call started on one that then ended was answered by none other.
  const auto asked = connector().nodeAgentInstance();
  const auto response =
      co_await call("getAuthStatus", kGetAuthStatus, pb::GetAuthStatusRequest(), ms(kAuthStatusDeadline),
                    FailurePath::preAuth);
  auto status = authStatusFromResponse(response);
  // The reply doesn't say which process answered, so the mapper can't fill this in. Asking the
  // connector again here could name a process that started during the wait.
  status.nodeAgent = asked;
  co_return status;
}

QCoro::Task<LoginResult> AuthGrpcService::login(QString email, QString passwordHash, QString captchaId,
                                                QString captchaAnswer) {
  pb::LoginRequest request;
  request.set_email(toStd(email));
  // Sent as received: hashing happens before this method, which must not be given the plain
  // password.
  request.set_password_hash(toStd(passwordHash));
  request.set_mode(pb::LOGIN_MODE_NORMAL);
  // The challenge id has to be the one that came with the image the user answered. Both fields go
  // into one nested message, which the first mutable_captcha() call creates.
  request.mutable_captcha()->set_challenge_id(toStd(captchaId));
  request.mutable_captcha()->set_answer(toStd(captchaAnswer));
  const auto response = co_await call("login", kLogin, std::move(request), ms(kDefaultDeadline), FailurePath::preAuth);
  // The result can list spaces that failed alongside the success flag, so a caller has to look at
  // both.
  co_return loginResultFromResponse(response);
}

QCoro::Task<RegisterResult> AuthGrpcService::registerAccount(QString email, QString passwordHash, QString displayName,
                                                             core::i18n::Language language, QString captchaId,
                                                             QString captchaAnswer) {
  pb::RegisterRequest request;
  request.set_email(toStd(email));
  request.set_password_hash(toStd(passwordHash));
  request.set_display_name(toStd(displayName));
  // The language travels in the form toWire gives it, as in the two mail requests below.
  request.set_language(core::i18n::toWire(language));
  request.mutable_captcha()->set_challenge_id(toStd(captchaId));
  request.mutable_captcha()->set_answer(toStd(captchaAnswer));
  const auto response =
      co_await call("register", kRegister, std::move(request), ms(kDefaultDeadline), FailurePath::preAuth);
  // Unlike login, only the flag and the message are taken from the reply.
  co_return twoFields<RegisterResult>(response);
}

QCoro::Task<AuthCaptcha> AuthGrpcService::createAuthCaptcha(AuthCaptchaPurpose purpose) {
  pb::CreateAuthCaptchaRequest request;
  // The mapper returns an int because its header leaves out the protocol's enumerations, hence the
  // cast.
  request.set_purpose(static_cast<pb::AuthCaptchaPurpose>(protocolCaptchaPurpose(purpose)));
  const auto response = co_await call("createAuthCaptcha", kCreateAuthCaptcha, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::preAuth);
  // A call can succeed and still lack the id or the image, and such a captcha can't be shown or
  // answered. This throws AuthFormatError rather than a gRPC failure, so callers have a second
  // kind of error to expect.
  if (response.challenge_id().empty() || response.image_png().empty()) {
    throw AuthFormatError(QStringLiteral("captcha response is incomplete"));
  }
  const auto& png = response.image_png();
  // The image bytes are copied with their length, because PNG data contains zero bytes and the
  // response ends with this coroutine.
  co_return AuthCaptcha{QString::fromStdString(response.challenge_id()),
                        QByteArray(png.data(), static_cast<qsizetype>(png.size()))};
}

QCoro::Task<VerificationMailResult> AuthGrpcService::resendEmailVerification(QString email,
                                                                             core::i18n::Language language) {
  pb::ResendEmailVerificationRequest request;
  request.set_email(toStd(email));
  request.set_language(core::i18n::toWire(language));
  const auto response = co_await call("resendEmailVerification", kResendEmailVerification, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::preAuth);
  // A refusal to send the mail arrives as success false with a message, not as an exception.
  co_return twoFields<VerificationMailResult>(response);
}

QCoro::Task<PasswordResetResult> AuthGrpcService::requestPasswordReset(QString email, core::i18n::Language language) {
  pb::RequestPasswordResetRequest request;
  request.set_email(toStd(email));
  request.set_language(core::i18n::toWire(language));
  const auto response = co_await call("requestPasswordReset", kRequestPasswordReset, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::preAuth);
  co_return twoFields<PasswordResetResult>(response);
}

QCoro::Task<PasswordResetResult> AuthGrpcService::completePasswordReset(QString email, QString newPasswordHash,
                                                                        QString resetCode) {
  // Stands on its own: nothing is remembered from requestPasswordReset, so the email is sent again
  // together with the code. The last two parameters are both QString, and swapping them at the
  // call would compile.
  pb::CompletePasswordResetRequest request;
  request.set_email(toStd(email));
  request.set_reset_code(toStd(resetCode));
  request.set_new_password_hash(toStd(newPasswordHash));
  const auto response = co_await call("completePasswordReset", kCompletePasswordReset, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::preAuth);
  co_return twoFields<PasswordResetResult>(response);
}

QCoro::Task<std::optional<UserProfile>> AuthGrpcService::getProfile() {
  const auto response =
      co_await call("getProfile", kGetProfile, pb::GetProfileRequest(), ms(kDefaultDeadline), FailurePath::events);
  // An empty optional means that the agent answered without a usable profile; a failed call has
  // already thrown.
  co_return userProfileFromResponse(response);
}

QCoro::Task<std::optional<UserProfile>> AuthGrpcService::updateProfile(QString displayName, QString email) {
  pb::UpdateProfileRequest request;
  request.set_display_name(toStd(displayName));
  request.set_email(toStd(email));
  request.set_avatar_url(std::string());
  const auto response =
      co_await call("updateProfile", kUpdateProfile, std::move(request), ms(kDefaultDeadline), FailurePath::events);
  // Returns the profile from the reply, not the values passed in, so a caller shows what the agent
  // reports after the update.
  co_return userProfileFromResponse(response);
}

QCoro::Task<ChangePasswordResult> AuthGrpcService::changePassword(QString oldPasswordHash, QString newPasswordHash) {
  pb::ChangePasswordRequest request;
  // Both hashes have the same type, so only the argument order, old before new, keeps them apart.
  request.set_old_password_hash(toStd(oldPasswordHash));
  request.set_new_password_hash(toStd(newPasswordHash));
  const auto response =
      co_await call("changePassword", kChangePassword, std::move(request), ms(kDefaultDeadline), FailurePath::events);
  co_return twoFields<ChangePasswordResult>(response);
}

QCoro::Task<DeleteAccountResult> AuthGrpcService::deleteAccount(QString passwordHash) {
  pb::DeleteAccountRequest request;
  request.set_password_hash(toStd(passwordHash));
  // A fixed constant goes out with every call, so it says nothing about what the user chose.
  // Asking the user has to happen before this method is called.
  request.set_confirmation(kDeleteAccountConfirmation);
  const auto response =
      co_await call("deleteAccount", kDeleteAccount, std::move(request), ms(kDefaultDeadline), FailurePath::events);
  co_return twoFields<DeleteAccountResult>(response);
}

QCoro::Task<VerifyRealNameResult> AuthGrpcService::verifyRealName(QString realName, QString idCardNumber) {
  pb::VerifyRealNameRequest request;
  request.set_real_name(toStd(realName));
  request.set_id_card_number(toStd(idCardNumber));
  const auto response =
      co_await call("verifyRealName", kVerifyRealName, std::move(request), ms(kDefaultDeadline), FailurePath::events);
  co_return twoFields<VerifyRealNameResult>(response);
}

QCoro::Task<RealNameStatusResult> AuthGrpcService::getRealNameStatus() {
  // Has a deadline constant of its own, so changing the default one doesn't affect this query.
  const auto response = co_await call("getRealNameStatus", kGetRealNameStatus, pb::GetRealNameStatusRequest(),
                                      ms(kRealNameStatusDeadline), FailurePath::events);
  co_return realNameStatusFromResponse(response);
}

QCoro::Task<bool> AuthGrpcService::logout(LogoutMode mode, bool removeCerts) {
  pb::LogoutRequest request;
  request.set_mode(static_cast<pb::LogoutMode>(protocolLogoutMode(mode)));
  // Local data and the trust entry in the operating system are never asked to be removed through
  // these flags, whatever the mode. Only the certificates are left to the caller.
  // LogoutMode::deleteLocalProfile is expressed by the mode field alone.
  request.set_remove_local_data(false);
  request.set_remove_os_trust(false);
  request.set_remove_certs(removeCerts);
  const auto response =
      co_await call("logout", kLogout, std::move(request), ms(kDefaultDeadline), FailurePath::events);
  // Only the flag is returned and the reply's message is dropped. False means that the agent
  // answered without success; a call that failed throws instead.
  co_return response.success();
}

QCoro::Task<ListProfilesResult> AuthGrpcService::listProfiles() {
  // On the preAuth path because the list may be wanted before anyone has signed in.
  const auto response = co_await call("listProfiles", kListProfiles, pb::ListProfilesRequest(),
                                      ms(kListProfilesDeadline), FailurePath::preAuth);
  co_return listProfilesFromResponse(response);
}

QCoro::Task<SimpleResult> AuthGrpcService::deleteLocalProfile(QString profileId) {
  pb::DeleteLocalProfileRequest request;
  request.set_profile_id(toStd(profileId));
  // Fixed at false, so this method can't give permission to delete the profile in use.
  request.set_allow_active_profile(false);
  const auto response = co_await call("deleteLocalProfile", kDeleteLocalProfile, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::preAuth);
  co_return twoFields<SimpleResult>(response);
}

QCoro::Task<SimpleResult> AuthGrpcService::unbindCurrentDevice() {
  pb::UnbindCurrentDeviceRequest request;
  // Asks for the local identity to go but leaves the operating system's trust entry alone.
  // Removing that takes a separate removeSpaceTrustAnchor call for each space.
  request.set_delete_local_identity(true);
  request.set_remove_os_trust(false);
  const auto response = co_await call("unbindCurrentDevice", kUnbindCurrentDevice, std::move(request),
                                      ms(kDefaultDeadline), FailurePath::events);
  co_return twoFields<SimpleResult>(response);
}

QCoro::Task<SyncCertsResult> AuthGrpcService::syncCertificates() {
  const auto response = co_await call("syncCertificates", kSyncCertificates, pb::SyncCertificatesRequest(),
                                      ms(kSyncCertificatesDeadline), FailurePath::events);
  // The count of synced certificates and the ids of failed spaces come back together, so a partly
  // finished sync can be seen.
  co_return syncCertsFromResponse(response);
}

QCoro::Task<OsTrustStatusInfo> AuthGrpcService::getOSTrustStatus(QString spaceId) {
  // Runs before the request is built, so an id it rejects costs no call. An exception from it
  // reaches the caller through the awaited task, like a failed call, because this body is a
  // coroutine.
  requireSpaceId(spaceId);
  pb::GetOSTrustStatusRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await call("getOSTrustStatus", kGetOSTrustStatus, std::move(request),
                                      ms(kGetOsTrustDeadline), FailurePath::events);
  co_return osTrustStatusFromResponse(response);
}

QCoro::Task<QList<OsTrustStatusInfo>> AuthGrpcService::listOSTrustStatuses(QStringList spaceIds) {
  pb::ListOSTrustStatusesRequest request;
  // The ids are sent as normalizedSpaceIds returns them, so the answers needn't line up with the
  // caller's list by index; each carries its own spaceId. An empty list is not stopped here and
  // still makes a call.
  for (const auto& id : normalizedSpaceIds(spaceIds)) {
    request.add_space_ids(toStd(id));
  }
  const auto response = co_await call("listOSTrustStatuses", kListOSTrustStatuses, std::move(request),
                                      ms(kListOsTrustDeadline), FailurePath::events);
  QList<OsTrustStatusInfo> infos;
  infos.reserve(response.statuses_size());
  for (const auto& status : response.statuses()) {
    // Each entry keeps its own success flag and error text, so trouble with one space doesn't
    // discard the others.
    infos.append(osTrustStatusFromResponse(status));
  }
  co_return infos;
}

QCoro::Task<OsTrustStatusInfo> AuthGrpcService::installSpaceTrustAnchor(QString spaceId) {
  requireSpaceId(spaceId);
  pb::InstallSpaceTrustAnchorRequest request;
  request.set_space_id(toStd(spaceId));
  // The scope is fixed to the current user; a caller can't ask for the whole machine.
  request.set_scope(pb::OS_TRUST_SCOPE_CURRENT_USER);
  const auto response = co_await call("installSpaceTrustAnchor", kInstallSpaceTrustAnchor, std::move(request),
                                      ms(kChangeOsTrustDeadline), FailurePath::events);
  // Returns the status from the agent's reply. Success of the call alone doesn't mean that the
  // anchor is installed, so the record's success and kind have to be read.
  co_return osTrustStatusFromResponse(response);
}

QCoro::Task<OsTrustStatusInfo> AuthGrpcService::removeSpaceTrustAnchor(QString spaceId) {
  requireSpaceId(spaceId);
  // No scope is set, unlike when installing. Both changes share one deadline constant, so
  // adjusting it affects the two together.
  pb::RemoveSpaceTrustAnchorRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await call("removeSpaceTrustAnchor", kRemoveSpaceTrustAnchor, std::move(request),
                                      ms(kChangeOsTrustDeadline), FailurePath::events);
  co_return osTrustStatusFromResponse(response);
}

QCoro::Task<ExportSpaceTrustAnchorResult> AuthGrpcService::exportSpaceTrustAnchor(QString spaceId) {
  requireSpaceId(spaceId);
  pb::ExportSpaceTrustAnchorRequest request;
  request.set_space_id(toStd(spaceId));
  const auto response = co_await call("exportSpaceTrustAnchor", kExportSpaceTrustAnchor, std::move(request),
                                      ms(kExportOsTrustDeadline), FailurePath::events);
  // Hands back the certificate bytes and a file name; writing a file is left to the caller, after
  // it has checked success.
  co_return exportResultFromResponse(response);
}

}  // namespace features::auth
