#include "features/account/auth/data/auth_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/auth/data/auth_grpc_mappers.h"
#include "vantrel/facade/auth/auth.pb.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace features::auth {
namespace {

namespace pb = vantrel::facade::auth;
using core::connection::testing::LogCapture;

const QString kService = QStringLiteral("/vantrel.facade.auth.AuthFacadeService/");

struct Connected : core::connection::testing::ConnectedFakeNodeAgent {
  using ConnectedFakeNodeAgent::ConnectedFakeNodeAgent;
  QJsonObject body(const char* method, int index = 0) const {
    const auto requests = agent.requests(kService + QString::fromLatin1(method));
    return index < static_cast<int>(requests.size()) ? requests[index].value("body").toObject() : QJsonObject();
  }
  int deadlineMs(const char* method) const {
    const auto requests = agent.requests(kService + QString::fromLatin1(method));
    return requests.empty() ? -1 : requests[0].value("deadlineMs").toInt();
  }
};

// Counts the app-wide access events while it lives.
struct AccessEvents {
  AccessEvents() {
    (void)core::connection::GrpcAuthRequiredEvents::takePending();
    auth = core::connection::GrpcAuthRequiredEvents::stream().listen([this](const auto&) { ++count; });
  }
  int count = 0;
  core::async::Subscription auth;
};

TEST(AuthProtocol, WireFormKeepsOrderPresenceWideCountersAndFieldTen) {
  pb::LoginResponse login;
  login.set_success(true);
  login.add_failed_space_ids("s2");
  login.add_failed_space_ids("s1");
  pb::LoginResponse decoded;
  ASSERT_TRUE(decoded.ParseFromString(login.SerializeAsString()));
  EXPECT_EQ(loginResultFromResponse(decoded).failedSpaceIds, QStringList({"s2", "s1"}));
  EXPECT_TRUE(loginResultFromResponse(pb::LoginResponse()).failedSpaceIds.isEmpty());

  // An absent expiry differs from a zero one.
  pb::AuthStatusResponse zero;
  zero.mutable_nearest_expiry();
  pb::AuthStatusResponse read;
  ASSERT_TRUE(read.ParseFromString(zero.SerializeAsString()));
  EXPECT_TRUE(read.has_nearest_expiry());
  EXPECT_EQ(authStatusFromResponse(read).nearestExpiry, QDateTime::fromMSecsSinceEpoch(0));
  EXPECT_EQ(authStatusFromResponse(pb::AuthStatusResponse()).nearestExpiry, std::nullopt);

  pb::AuthStatusResponse wide;
  wide.set_profile_generation((1ULL << 53) + 1);
  ASSERT_TRUE(read.ParseFromString(wide.SerializeAsString()));
  EXPECT_EQ(read.profile_generation(), (1ULL << 53) + 1);
  EXPECT_EQ(authStatusFromResponse(read).profileGeneration, static_cast<qint64>((1ULL << 53) + 1));

  // Field 10 is written under its own number (tag 10 << 3), not as a fourth field.
  pb::LogoutRequest logout;
  logout.set_remove_certs(true);
  EXPECT_EQ(logout.SerializeAsString(), std::string("\x50\x01", 2));
  pb::UnbindCurrentDeviceResponse unbind;
  unbind.set_error_code(pb::PROFILE_ERROR_CODE_LOCKED);
  EXPECT_EQ(unbind.SerializeAsString(), std::string("\x50\x02", 2));
}

TEST(AuthMappers, TimesStatusesAndUnknownNumbers) {
  google::protobuf::Timestamp t;
  t.set_seconds(1700000000);
  t.set_nanos(999999999);
  pb::AuthStatusResponse status;
  *status.mutable_nearest_expiry() = t;
  status.set_profile_runtime_state(static_cast<pb::ProfileRuntimeState>(7));
  const auto mapped = authStatusFromResponse(status);
  EXPECT_EQ(mapped.nearestExpiry->toMSecsSinceEpoch(), 1700000000000);  // seconds only
  EXPECT_EQ(mapped.nearestExpiry->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(mapped.profileRuntimeState, ProfileRuntimeState::unspecified);

  pb::OSTrustStatusResponse trust;
  *trust.mutable_not_after() = t;
  trust.set_status(pb::OS_TRUST_STATUS_STALE_FINGERPRINT);
  trust.set_scope(pb::OS_TRUST_SCOPE_LOCAL_MACHINE);
  const auto info = osTrustStatusFromResponse(trust);
  EXPECT_EQ(info.notAfter->toMSecsSinceEpoch(), 1700000000999);  // milliseconds from the nanoseconds
  EXPECT_EQ(info.notBefore, std::nullopt);
  EXPECT_EQ(info.kind, OsTrustStatusKind::staleFingerprint);
  EXPECT_EQ(info.scope, OsTrustScopeKind::localMachine);
  for (int unknown : {0, 7, 99}) {
    EXPECT_EQ(mapOsTrustStatus(unknown), OsTrustStatusKind::unspecified) << unknown;
  }
  EXPECT_EQ(mapOsTrustScope(9), OsTrustScopeKind::unspecified);
  EXPECT_EQ(mapRealNameStatus(pb::REAL_NAME_STATUS_NOT_VERIFIED), RealNameVerificationStatus::notVerified);
  EXPECT_EQ(mapRealNameStatus(pb::REAL_NAME_STATUS_REJECTED), RealNameVerificationStatus::rejected);

  pb::ProfileResponse noUser;
  noUser.set_success(true);
  EXPECT_EQ(userProfileFromResponse(noUser), std::nullopt);
  EXPECT_EQ(LocalProfileSummary({"p1", "", " \t", false}).title(), "p1");
  EXPECT_EQ(enumText(AuthCaptchaPurpose::register_), "AuthCaptchaPurpose.register");
}

TEST(AuthStatusRecord, ExpiringSoonCountsWholeDaysTowardZero) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
  const auto expiring = [&now](qint64 seconds) {
    AuthStatus s;
    s.nearestExpiry = now.addSecs(seconds);
    return s.certExpiringSoon(now);
  };
  EXPECT_TRUE(expiring(6 * 86400 + 23 * 3600));
  EXPECT_FALSE(expiring(7 * 86400 + 1));
  EXPECT_FALSE(expiring(7 * 86400));
  EXPECT_TRUE(expiring(-30 * 86400));
  EXPECT_FALSE(AuthStatus().certExpiringSoon(now));
}

TEST(AuthGrpcService, RequestsCarryTheirFieldsFixedValuesAndDeadlines) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [{"response": {"loggedIn": true, "email": "a@b.c",
          "validCertCount": 3, "activeProfileId": "p1", "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY",
          "profileGeneration": "4", "nodeId": "n1"}}],
      "/vantrel.facade.auth.AuthFacadeService/Login": [{"response": {"success": true, "message": "hi",
          "failedSpaceIds": ["b", "a"]}}],
      "/vantrel.facade.auth.AuthFacadeService/Register": [{"response": {"success": true, "userId": "u9",
          "message": "check your mail"}}],
      "/vantrel.facade.auth.AuthFacadeService/Logout": [{"response": {"success": true}}],
      "/vantrel.facade.auth.AuthFacadeService/DeleteAccount": [{"response": {"success": false, "message": "no"}}],
      "/vantrel.facade.auth.AuthFacadeService/UpdateProfile": [{"response": {"success": true,
          "user": {"displayName": "Ann", "email": "ann@x.io"}}}],
      "/vantrel.facade.auth.AuthFacadeService/DeleteLocalProfile": [{"response": {"success": true, "message": "gone"}}],
      "/vantrel.facade.auth.AuthFacadeService/UnbindCurrentDevice": [{"response": {"success": true}}],
      "/vantrel.facade.auth.AuthFacadeService/InstallSpaceTrustAnchor": [{"response": {"success": true,
          "spaceId": "s1", "status": "OS_TRUST_STATUS_INSTALLED", "scope": "OS_TRUST_SCOPE_CURRENT_USER"}}],
      "/vantrel.facade.auth.AuthFacadeService/ListOSTrustStatuses": [{"response": {"statuses": [
          {"spaceId": "a", "status": "OS_TRUST_STATUS_NOT_INSTALLED"}, {"spaceId": "b"}]}}],
      "/vantrel.facade.auth.AuthFacadeService/GetOSTrustStatus": [{"response": {"success": true}}],
      "/vantrel.facade.auth.AuthFacadeService/SyncCertificates": [{"response": {"success": true, "syncedCount": 2,
          "failedSpaceIds": ["x"], "message": "m"}}],
      "/vantrel.facade.auth.AuthFacadeService/GetRealNameStatus": [{"response": {"success": true,
          "status": "REAL_NAME_STATUS_VERIFIED", "maskedName": "*三", "verifiedAt": "2024-05-01"}}])"));
  AuthGrpcService service(*c.connector);
  const QString hash = QStringLiteral("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8");
  LogCapture log;

  const auto status = core::async::blockingWait(service.getAuthStatus());
  EXPECT_TRUE(status.loggedIn);
  EXPECT_EQ(status.profileGeneration, 4);
  EXPECT_EQ(status.profileRuntimeState, ProfileRuntimeState::ready);
  EXPECT_EQ(core::async::blockingWait(service.login("a@b.c", hash, "c1", "AB12")),
            (LoginResult{true, "hi", {"b", "a"}}));
  EXPECT_EQ(core::async::blockingWait(service.registerAccount("a@b.c", hash, "Ann", core::i18n::Language::LANGUAGE_EN_US,
                                                              "c2", "XY")),
            (RegisterResult{{true, "check your mail"}}));
  EXPECT_TRUE(core::async::blockingWait(service.logout(LogoutMode::switchAccount, true)));
  EXPECT_FALSE(core::async::blockingWait(service.deleteAccount(hash)).success);
  EXPECT_EQ(core::async::blockingWait(service.updateProfile("Ann", "ann@x.io")), (UserProfile{"Ann", "ann@x.io"}));
  EXPECT_EQ(core::async::blockingWait(service.deleteLocalProfile("p2")).message, "gone");
  EXPECT_TRUE(core::async::blockingWait(service.unbindCurrentDevice()).success);
  EXPECT_EQ(core::async::blockingWait(service.installSpaceTrustAnchor("s1")).kind, OsTrustStatusKind::installed);
  const auto listed = core::async::blockingWait(service.listOSTrustStatuses({" a", "b", "a", "", "  "}));
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed[1].kind, OsTrustStatusKind::unspecified);
  (void)core::async::blockingWait(service.getOSTrustStatus(" a "));
  EXPECT_EQ(core::async::blockingWait(service.syncCertificates()), (SyncCertsResult{true, 2, {"x"}, "m"}));
  const auto realName = core::async::blockingWait(service.getRealNameStatus());
  EXPECT_EQ(realName.status, RealNameVerificationStatus::verified);
  EXPECT_EQ(realName.maskedName, QString::fromUtf8("*三"));

  EXPECT_EQ(c.body("Login"), QJsonObject({{"email", "a@b.c"},
                                          {"passwordHash", hash},
                                          {"mode", "LOGIN_MODE_NORMAL"},
                                          {"captcha", QJsonObject({{"challengeId", "c1"}, {"answer", "AB12"}})}}));
  EXPECT_EQ(c.body("Register").value("language").toString(), "LANGUAGE_EN_US");
  EXPECT_EQ(c.body("Register").value("displayName").toString(), "Ann");
  // Defaults (false) are not written in the JSON form: only the mode and the flag that is on.
  EXPECT_EQ(c.body("Logout"), QJsonObject({{"mode", "LOGOUT_MODE_SWITCH_ACCOUNT"}, {"removeCerts", true}}));
  EXPECT_EQ(c.body("DeleteAccount").value("confirmation").toString(), "DELETE MY ACCOUNT");
  EXPECT_EQ(c.body("UpdateProfile"), QJsonObject({{"displayName", "Ann"}, {"email", "ann@x.io"}}));
  EXPECT_EQ(c.body("DeleteLocalProfile"), QJsonObject({{"profileId", "p2"}}));
  EXPECT_EQ(c.body("UnbindCurrentDevice"), QJsonObject({{"deleteLocalIdentity", true}}));
  EXPECT_EQ(c.body("InstallSpaceTrustAnchor").value("scope").toString(), "OS_TRUST_SCOPE_CURRENT_USER");
  EXPECT_EQ(c.body("ListOSTrustStatuses").value("spaceIds").toArray(), QJsonArray({"a", "b"}));
  EXPECT_EQ(c.body("GetOSTrustStatus").value("spaceId").toString(), " a ");  // sent untrimmed

  for (const auto& [method, deadlineMs] : std::initializer_list<std::pair<const char*, int>>{
           {"GetAuthStatus", 5000}, {"Login", 30000}, {"Logout", 30000}, {"SyncCertificates", 60000},
           {"GetOSTrustStatus", 10000}, {"ListOSTrustStatuses", 15000}, {"InstallSpaceTrustAnchor", 60000},
           {"GetRealNameStatus", 15000}}) {
    EXPECT_GT(c.deadlineMs(method), deadlineMs - 1500) << method;
    EXPECT_LE(c.deadlineMs(method), deadlineMs + 200) << method;
  }
  // Nothing of a request or an answer reaches the log.
  for (const auto& line : log.lines()) {
    EXPECT_FALSE(line.contains(hash) || line.contains("a@b.c") || line.contains("check your mail")) << line.toStdString();
  }
}

TEST(AuthGrpcService, PreAuthFailuresRaiseNoAccessEventAndTheOthersDo) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.auth.AuthFacadeService/Login": [{"error": {"code": "UNAUTHENTICATED"}}],
      "/vantrel.facade.auth.AuthFacadeService/GetAuthStatus": [{"error": {"code": "UNAUTHENTICATED"}}],
      "/vantrel.facade.auth.AuthFacadeService/ListProfiles": [{"error": {"code": "UNAUTHENTICATED"}}],
      "/vantrel.facade.auth.AuthFacadeService/Logout": [{"error": {"code": "UNAUTHENTICATED"}}],
      "/vantrel.facade.auth.AuthFacadeService/GetOSTrustStatus": [{"error": {"code": "UNAUTHENTICATED"}}])"));
  AuthGrpcService service(*c.connector);
  LogCapture log;
  AccessEvents events;
  EXPECT_THROW(core::async::blockingWait(service.login("a@b.c", "h", "c", "a")), core::services::GrpcPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service.getAuthStatus()), core::services::GrpcPublicFailure);
  EXPECT_THROW(core::async::blockingWait(service.listProfiles()), core::services::GrpcPublicFailure);
  EXPECT_EQ(events.count, 0);
  EXPECT_EQ(log.containing(QStringLiteral("[AuthGrpc] - login 失败: code=UNAUTHENTICATED")).size(), 1);
  EXPECT_EQ(log.containing(QStringLiteral("PRE_AUTH 调用失败: transportCode=UNAUTHENTICATED")).size(), 3);
  EXPECT_TRUE(log.containing(QStringLiteral("gRPC 调用失败")).isEmpty());

  EXPECT_THROW(core::async::blockingWait(service.logout(LogoutMode::signOut, false)), core::services::GrpcPublicFailure);
  EXPECT_GE(events.count, 1);
  const int afterLogout = events.count;
  EXPECT_THROW(core::async::blockingWait(service.getOSTrustStatus("s1")), core::services::GrpcPublicFailure);
  EXPECT_GT(events.count, afterLogout);
  EXPECT_EQ(log.containing(QStringLiteral("gRPC 调用失败 [AuthGrpcService] transportCode=UNAUTHENTICATED")).size(), 2);
}

TEST(AuthGrpcService, RefusesBlankSpacesAndIncompleteCaptchasWithoutACallOrALine) {
  Connected c(QStringLiteral(R"(
      "/vantrel.facade.auth.AuthFacadeService/CreateAuthCaptcha": [{"times": 1, "response": {"challengeId": "c1"}},
          {"response": {"challengeId": "c2", "imagePng": "iVBORw0KGgo="}}])"));
  AuthGrpcService service(*c.connector);
  LogCapture log;
  for (const auto& call : std::initializer_list<std::function<void()>>{
           [&] { (void)core::async::blockingWait(service.getOSTrustStatus("  ")); },
           [&] { (void)core::async::blockingWait(service.installSpaceTrustAnchor("")); },
           [&] { (void)core::async::blockingWait(service.removeSpaceTrustAnchor(" \t")); },
           [&] { (void)core::async::blockingWait(service.exportSpaceTrustAnchor(" ")); }}) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const AuthArgumentError& e) {
      EXPECT_EQ(e.name(), "spaceId");
      EXPECT_EQ(e.message(), QString::fromUtf8("space_id 不能为空"));
    }
  }
  EXPECT_TRUE(c.agent.requests(kService + "GetOSTrustStatus").empty());
  try {
    (void)core::async::blockingWait(service.createAuthCaptcha(AuthCaptchaPurpose::login));
    ADD_FAILURE() << "no failure";
  } catch (const AuthFormatError& e) {
    EXPECT_EQ(e.message(), "captcha response is incomplete");
  }
  EXPECT_TRUE(log.containing(QStringLiteral("createAuthCaptcha 失败")).isEmpty());
  const auto captcha = core::async::blockingWait(service.createAuthCaptcha(AuthCaptchaPurpose::register_));
  EXPECT_EQ(captcha.challengeId, "c2");
  EXPECT_EQ(captcha.imagePng, QByteArray::fromBase64("iVBORw0KGgo="));
  EXPECT_EQ(c.body("CreateAuthCaptcha", 1).value("purpose").toString(), "AUTH_CAPTCHA_PURPOSE_REGISTER");
}

TEST(AuthDemoScenario, TheDemoAccountSignsInWithEachCaptchaAndOut) {
  QFile file(QStringLiteral(AUTH_DEMO_SCENARIO));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto methods = QJsonDocument::fromJson(file.readAll()).object().value("methods").toObject();
  const QString inner = QString::fromUtf8(QJsonDocument(methods).toJson(QJsonDocument::Compact));
  Connected c(inner.mid(1, inner.size() - 2));
  AuthGrpcService service(*c.connector);
  const QString hash = QStringLiteral("57ce726c86d111484ec8d4dea44b022d11df068949a340708097723a74bcee82");  // corvane-demo
  EXPECT_FALSE(core::async::blockingWait(service.getAuthStatus()).loggedIn);
  const std::pair<const char*, const char*> answers[] = {{"demo-captcha-1", "K7M2"}, {"demo-captcha-2", "r4wx"},
                                                          {"demo-captcha-3", "9HPT"}, {"demo-captcha-1", "K7M2"}};
  for (const auto& [id, answer] : answers) {
    const auto captcha = core::async::blockingWait(service.createAuthCaptcha(AuthCaptchaPurpose::login));
    EXPECT_EQ(captcha.challengeId, QString::fromLatin1(id));
    EXPECT_FALSE(QImage::fromData(captcha.imagePng, "PNG").isNull());
    EXPECT_FALSE(core::async::blockingWait(service.login("demo@corvane.dev", "wrong", captcha.challengeId, answer)).success);
  }
  const auto captcha = core::async::blockingWait(service.createAuthCaptcha(AuthCaptchaPurpose::login));
  EXPECT_TRUE(core::async::blockingWait(service.login("demo@corvane.dev", hash, captcha.challengeId, "R4WX")).success);
  const auto status = core::async::blockingWait(service.getAuthStatus());
  EXPECT_TRUE(status.loggedIn);
  EXPECT_EQ(status.activeProfileId, "profile-demo");
  EXPECT_EQ(status.validCertCount, 2);
  EXPECT_EQ(core::async::blockingWait(service.listOSTrustStatuses({"public", "space-team"})).size(), 2);
  EXPECT_EQ(core::async::blockingWait(service.installSpaceTrustAnchor("space-team")).kind, OsTrustStatusKind::installed);
  EXPECT_EQ(core::async::blockingWait(service.getOSTrustStatus("space-team")).kind, OsTrustStatusKind::installed);
  EXPECT_TRUE(core::async::blockingWait(service.logout(LogoutMode::signOut, false)));
  EXPECT_FALSE(core::async::blockingWait(service.getAuthStatus()).loggedIn);
}

TEST(AuthGrpcService, WithoutAChannelEveryCallRaisesTheStateError) {
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  AuthGrpcService service(connector);
  try {
    (void)core::async::blockingWait(service.getAuthStatus());
    FAIL() << "no failure";
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(core::connection::kNodeAgentNotInitialized));
  }
  EXPECT_THROW((void)core::async::blockingWait(service.syncCertificates()), core::services::StateError);
}

}  // namespace
}  // namespace features::auth
