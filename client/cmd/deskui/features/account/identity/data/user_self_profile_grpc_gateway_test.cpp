/*
 * Checks the self-profile mapping and the gateway's update call from both sides. The first test
 * feeds hand-built protobuf answers to the mapper: one good answer, then copies of it with one
 * thing wrong, and reads the reason out of the raised failure. The second test runs the gateway
 * against a fake node agent process with a scripted answer, then inspects the request that arrived
 * there. The scripted profile uses the same profile id and generation as the shared scope, because
 * an answer for another scope is refused.
 */
#include "features/account/identity/data/user_self_profile_grpc_gateway.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/account/identity/domain/identity_failure.h"
#include "vantrel/facade/identity/identity.pb.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

namespace pb = vantrel::facade::identity;

// Must agree with the authority in wireProfile and in the scripted answer below. With generation 4
// here, the good answers would fail as protocolViolation.
const core::services::ProfileIdentityScope kScope{"p1", 3};

// A profile that passes the mapper's checks, so that a case which changes one field fails because
// of that field. A new check in the mapper needs a matching valid value here, or the cases go on
// passing for the wrong reason.
pb::UserSelfProfile wireProfile() {
  pb::UserSelfProfile profile;
  profile.mutable_authority()->set_profile_id("p1");
  profile.mutable_authority()->set_generation(3);
  profile.set_common_name(" Ann ");
  profile.set_language_policy(pb::USER_LANGUAGE_POLICY_EXPLICIT);
  profile.set_explicit_language("zh-CN");
  profile.set_expertise_level(pb::USER_EXPERTISE_LEVEL_EXPERT);
  profile.set_communication_preference(pb::USER_COMMUNICATION_PREFERENCE_STEP_BY_STEP);
  profile.set_revision(2);
  // The digest has to be exactly 32 bytes long; the content is not compared with anything here.
  profile.set_digest_sha256(std::string(32, 'x'));
  profile.mutable_updated_at()->set_seconds(1'700'000'000);
  profile.set_context_enabled(true);
  return profile;
}

// Turns the outcome into a value that can be compared: the reason when the mapper raises
// IdentityFailure, nullopt when it accepts the answer. Exceptions of other types pass through and
// fail the test.
std::optional<IdentityFailureReason> reasonOf(const pb::UserSelfProfileResponse& response) {
  try {
    (void)mapUserSelfProfileResponse(response, kScope);
  } catch (const IdentityFailure& e) {
    return e.reason();
  }
  return std::nullopt;
}

TEST(UserSelfProfileAnswer, StrictChecksWithTextsKeptAsReceived) {
  pb::UserSelfProfileResponse ok;
  ok.set_success(true);
  *ok.mutable_profile() = wireProfile();
  const auto snapshot = mapUserSelfProfileResponse(ok, kScope);
  EXPECT_EQ(snapshot.draft.commonName, " Ann ");  // passes on its trimmed copy, kept as sent
  EXPECT_EQ(snapshot.draft.languagePolicy, SelfLanguagePolicy::explicitLanguage);
  EXPECT_EQ(snapshot.draft.communicationPreference, SelfCommunicationPreference::stepByStep);
  EXPECT_TRUE(snapshot.draft.contextEnabled);
  EXPECT_EQ(snapshot.revision, 2);

  using R = IdentityFailureReason;
  struct Case {
    const char* name;
    std::function<void(pb::UserSelfProfileResponse&)> change;
    R reason;
  };
  // The reasons fall into two groups. Malformed or foreign profiles give protocolViolation
  // although success is true, while a refusal keeps its own reason only if that code belongs to
  // the self profile.
  for (const auto& c : std::initializer_list<Case>{
           {"another generation", [](auto& r) { r.mutable_profile()->mutable_authority()->set_generation(4); },
            R::protocolViolation},
           {"revision 0", [](auto& r) { r.mutable_profile()->set_revision(0); }, R::protocolViolation},
           {"digest of 31 bytes", [](auto& r) { r.mutable_profile()->set_digest_sha256(std::string(31, 'x')); },
            R::protocolViolation},
           {"no update time", [](auto& r) { r.mutable_profile()->clear_updated_at(); }, R::protocolViolation},
           {"expertise unspecified",
            [](auto& r) { r.mutable_profile()->set_expertise_level(pb::USER_EXPERTISE_LEVEL_UNSPECIFIED); },
            R::protocolViolation},
           {"automatic with a language",
            [](auto& r) { r.mutable_profile()->set_language_policy(pb::USER_LANGUAGE_POLICY_AUTOMATIC); },
            R::protocolViolation},
           {"refused: space unavailable is not a self-profile reason",
            [](auto& r) {
              // The profile from the good answer stays in place, so these cases also show that
              // success set to false decides, not the presence of a profile.
              r.set_success(false);
              r.set_failure_code(pb::IDENTITY_FAILURE_CODE_SPACE_UNAVAILABLE);
            },
            R::protocolViolation},
           {"refused: revision conflict",
            [](auto& r) {
              r.set_success(false);
              r.set_failure_code(pb::IDENTITY_FAILURE_CODE_REVISION_CONFLICT);
            },
            R::revisionConflict},
       }) {
    // A fresh copy per case keeps one change from leaking into the next.
    auto response = ok;
    c.change(response);
    EXPECT_EQ(reasonOf(response), c.reason) << c.name;
  }
}

TEST(UserSelfProfileGrpcGateway, UpdatesSendTheNormalisedDraftWithEveryField) {
  // Runs before the agent starts and the connector is built, so an endpoint left by an earlier
  // test in this process is not reused.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {"/vantrel.facade.identity.ProfileIdentityService/UpdateUserSelfProfile": [{"response": {
          "success": true, "profile": {"authority": {"profileId": "p1", "generation": "3"}, "commonName": "Ann",
          "languagePolicy": "USER_LANGUAGE_POLICY_AUTOMATIC", "expertiseLevel": "USER_EXPERTISE_LEVEL_BEGINNER",
          "communicationPreference": "USER_COMMUNICATION_PREFERENCE_CONCISE", "selfDescription": "a\nb\nc",
          "revision": "5", "digestSha256": "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHg=",
          "updatedAt": "2026-12-15T08:00:00Z"}}}]}})")));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  UserSelfProfileGrpcGateway gateway(connector);

  // This draft names a language without choosing the explicit policy, and is refused before
  // anything is sent. The count of one request further down depends on that: a request for "r0"
  // would make it two.
  EXPECT_THROW(core::async::blockingWait(gateway.update({.explicitLanguage = "zh"}, 4, "r0", kScope)), IdentityFailure);
  const UserSelfProfileDraft draft{.commonName = " Ann ",
                                   .expertiseLevel = SelfExpertiseLevel::beginner,
                                   .communicationPreference = SelfCommunicationPreference::concise,
                                   .selfDescription = "a\r\nb\rc"};
  EXPECT_EQ(core::async::blockingWait(gateway.update(draft, 4, "r1", kScope)).revision, 5);
  const auto sent = agent.requests("/vantrel.facade.identity.ProfileIdentityService/UpdateUserSelfProfile");
  // Asserted, not just expected, because the next line indexes the list.
  ASSERT_EQ(sent.size(), 1u);
  const auto body = sent[0].value("body").toObject();
  // Protobuf's JSON form writes 64-bit integers as strings, hence "4" and not 4.
  EXPECT_EQ(body.value("expectedRevision").toString(), "4");
  EXPECT_EQ(body.value("expectedProfileGeneration").toString(), "3");
  // The whole object is compared, so an extra field fails too. The name " Ann " goes out as "Ann",
  // and both "\r\n" and a lone "\r" become "\n". The empty language and the false contextEnabled
  // are left out by the JSON form.
  EXPECT_EQ(body.value("profile").toObject(),
            QJsonObject({{"commonName", "Ann"},
                         {"languagePolicy", "USER_LANGUAGE_POLICY_AUTOMATIC"},
                         {"expertiseLevel", "USER_EXPERTISE_LEVEL_BEGINNER"},
                         {"communicationPreference", "USER_COMMUNICATION_PREFERENCE_CONCISE"},
                         {"selfDescription", "a\nb\nc"}}));
}

}  // namespace
}  // namespace features::identity
