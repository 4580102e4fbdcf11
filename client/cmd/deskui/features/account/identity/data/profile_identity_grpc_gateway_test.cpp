/*
 * Tests the conversion of identity answers and the profile gateway on top of it. The conversion
 * tests take one valid wire message, break a single property per case and expect the checks to
 * refuse it. The gateway tests script a fake node agent with JSON answers, run the real calls
 * against it, then compare both the returned snapshots and the request bodies the agent recorded.
 * Each gateway test needs the same order: reset the endpoint, start the agent, build the connector
 * from its data directory, wait for initialisation, then create the gateway.
 */
#include "features/account/identity/data/profile_identity_grpc_gateway.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "vantrel/facade/identity/identity.pb.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

namespace pb = vantrel::facade::identity;

// The scope of every request here. The message builders and scripted answers repeat p1 and
// generation 3, so changing it alone makes the valid answers fail the authority check.
const core::services::ProfileIdentityScope kScope{"p1", 3};

// A valid active-space answer for kScope. The cases start from it, so whatever they change is the
// only possible cause of a refusal.
pb::ActiveSpaceResponse answer(const std::string& spaceId = "team", std::uint64_t revision = 4) {
  pb::ActiveSpaceResponse response;
  response.set_success(true);
  auto* snapshot = response.mutable_snapshot();
  snapshot->mutable_authority()->set_profile_id("p1");
  snapshot->mutable_authority()->set_generation(3);
  snapshot->set_space_id(spaceId);
  snapshot->set_revision(revision);
  snapshot->mutable_updated_at()->set_seconds(1'700'000'000);
  return response;
}

// Reduces a conversion to the reason it failed with. If the answer is accepted, the failure is
// recorded and internal is returned, a reason no case in the table expects, so the comparison that
// names the case fails as well.
IdentityFailureReason reasonOf(const pb::ActiveSpaceResponse& response) {
  try {
    (void)activeSpaceSnapshotOf(response, kScope);
  } catch (const IdentityFailure& e) {
    return e.reason();
  }
  ADD_FAILURE() << "accepted";
  return IdentityFailureReason::internal;
}

TEST(ActiveSpaceAnswer, OnlyAWellFormedAnswerOfTheRequestedProfileIsUsed) {
  EXPECT_EQ(activeSpaceSnapshotOf(answer(), kScope), (ActiveSpaceSnapshot{kScope, "team", 4}));
  // 128 bytes is the longest space id accepted; the table below refuses 129, so both sides of the
  // limit are pinned.
  EXPECT_EQ(activeSpaceSnapshotOf(answer(std::string(128, 'a')), kScope).activeSpaceId.size(), 128);

  using R = IdentityFailureReason;
  struct Case {
    const char* name;
    std::function<void(pb::ActiveSpaceResponse&)> change;
    R reason;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"success without payload", [](auto& r) { r.clear_snapshot(); }, R::protocolViolation},
           {"refused: revision conflict",
            [](auto& r) {
              // The snapshot from answer() is still present here. The case thus also shows that a
              // refusal wins over a well-formed payload and that its code decides the reason.
              r.set_success(false);
              r.set_failure_code(pb::IDENTITY_FAILURE_CODE_REVISION_CONFLICT);
            },
            R::revisionConflict},
           {"refused: space unavailable",
            [](auto& r) {
              r.set_success(false);
              r.set_failure_code(pb::IDENTITY_FAILURE_CODE_SPACE_UNAVAILABLE);
            },
            R::spaceUnavailable},
           {"refused without a code", [](auto& r) { r.set_success(false); }, R::protocolViolation},
           {"another profile", [](auto& r) { r.mutable_snapshot()->mutable_authority()->set_profile_id("p2"); },
            R::protocolViolation},
           {"another generation", [](auto& r) { r.mutable_snapshot()->mutable_authority()->set_generation(4); },
            R::protocolViolation},
           {"space id with blanks", [](auto& r) { r.mutable_snapshot()->set_space_id(" team"); }, R::protocolViolation},
           {"space id of 129 bytes", [](auto& r) { r.mutable_snapshot()->set_space_id(std::string(129, 'a')); },
            R::protocolViolation},
           {"revision 0", [](auto& r) { r.mutable_snapshot()->set_revision(0); }, R::protocolViolation},
           {"no update time", [](auto& r) { r.mutable_snapshot()->clear_updated_at(); }, R::protocolViolation},
       }) {
    // A fresh answer per case, so that changes do not pile up from one case to the next.
    auto response = answer();
    c.change(response);
    EXPECT_EQ(reasonOf(response), c.reason) << c.name;
  }
}

// Follows one read and one write through the gateway and checks both directions: the scripted JSON
// becomes snapshots, and the arguments become request fields.
TEST(ProfileIdentityGrpcGateway, RequestsCarryTheGenerationRevisionAndRequestId) {
  // A static call, so it acts on state that belongs to no single connector. It comes before the
  // agent and the connector of this test exist.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {
        "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace": [{"response": {"success": true,
            "snapshot": {"authority": {"profileId": "p1", "generation": "3"}, "spaceId": "public", "revision": "1",
                         "updatedAt": "2026-12-15T08:00:00Z"}}}],
        "/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace": [{"response": {"success": true,
            "snapshot": {"authority": {"profileId": "p1", "generation": "3"}, "spaceId": "team", "revision": "2",
                         "updatedAt": "2026-12-15T08:01:00Z"}}}]}})")));
  // The agent must be running by now, because the connector is built from the files in its data
  // directory. The gateway takes the connector by reference, so the connector is declared first
  // and destroyed later.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ProfileIdentityGrpcGateway gateway(connector);
  EXPECT_EQ(core::async::blockingWait(gateway.loadSnapshot(kScope)), (ActiveSpaceSnapshot{kScope, "public", 1}));
  // Expects revision 1, the one the load above returned; the scripted answer then reports revision
  // 2 for the new space.
  EXPECT_EQ(core::async::blockingWait(gateway.setActiveSpace("team", 1, "req-1", kScope)),
            (ActiveSpaceSnapshot{kScope, "team", 2}));
  const auto get = agent.requests("/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace");
  ASSERT_EQ(get.size(), 1u);
  // Protobuf JSON writes 64-bit integers as strings, hence toString and "3" rather than a number.
  EXPECT_EQ(get[0].value("body").toObject().value("expectedProfileGeneration").toString(), "3");
  const auto set = agent.requests("/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace");
  ASSERT_EQ(set.size(), 1u);
  // Comparing the whole object also catches extra fields. The profile id is not in the body; only
  // its generation is sent.
  EXPECT_EQ(set[0].value("body").toObject(),
            QJsonObject({{"requestId", "req-1"},
                         {"expectedProfileGeneration", "3"},
                         {"expectedSpaceRevision", "1"},
                         {"spaceId", "team"}}));
}

// A persona that passes every check under kScope, with a digest of exactly 32 bytes. The refusal
// cases below each change one field of it.
pb::ProfileScopedPersona wirePersona() {
  pb::ProfileScopedPersona persona;
  persona.mutable_authority()->set_profile_id("p1");
  persona.mutable_authority()->set_generation(3);
  persona.set_preferred_user_address("boss");
  persona.set_assistant_name("Corvane");
  persona.set_personality_preset(pb::PERSONALITY_PRESET_WARM);
  // The line break and the tab are deliberate: inside instructions both are accepted and must come
  // through unchanged.
  persona.set_custom_instructions("short\n\tanswers");
  persona.set_revision(9);
  persona.set_digest_sha256(std::string(32, 'd'));
  persona.mutable_updated_at()->set_seconds(1'700'000'000);
  return persona;
}

TEST(PersonaAnswer, OnlyAPersonaWithinTheClientsOwnLimitsIsUsed) {
  const auto snapshot = personaSnapshotOf(wirePersona(), kScope);
  EXPECT_EQ(snapshot.scope, kScope);
  EXPECT_EQ(snapshot.draft, (PersonaDraft{"boss", "Corvane", PersonaPreset::warm, "short\n\tanswers"}));
  EXPECT_EQ(snapshot.revision, 9);
  EXPECT_EQ(snapshot.digestSha256.size(), 32);

  struct Case {
    const char* name;
    std::function<void(pb::ProfileScopedPersona&)> change;
  };
  // The sizes sit just past the limits: 129 bytes for the name, 4097 for the instructions, and 31
  // and 33 around the digest's 32, which shows that the digest length is exact and not a minimum.
  for (const auto& c : std::initializer_list<Case>{
           {"another profile", [](auto& p) { p.mutable_authority()->set_profile_id("p2"); }},
           {"profile id with blanks", [](auto& p) { p.mutable_authority()->set_profile_id(" p1"); }},
           {"another generation", [](auto& p) { p.mutable_authority()->set_generation(4); }},
           {"empty assistant name", [](auto& p) { p.set_assistant_name(""); }},
           {"assistant name with a trailing blank", [](auto& p) { p.set_assistant_name("Corvane "); }},
           {"assistant name of 129 bytes", [](auto& p) { p.set_assistant_name(std::string(129, 'a')); }},
           {"instructions of 4097 bytes", [](auto& p) { p.set_custom_instructions(std::string(4097, 'a')); }},
           {"preset unspecified", [](auto& p) { p.set_personality_preset(pb::PERSONALITY_PRESET_UNSPECIFIED); }},
           {"revision 0", [](auto& p) { p.set_revision(0); }},
           {"digest of 31 bytes", [](auto& p) { p.set_digest_sha256(std::string(31, 'd')); }},
           {"digest of 33 bytes", [](auto& p) { p.set_digest_sha256(std::string(33, 'd')); }},
           {"no update time", [](auto& p) { p.clear_updated_at(); }},
       }) {
    auto persona = wirePersona();
    c.change(persona);
    // Only the exception type is checked for these cases; the reason is compared for the refusal
    // below.
    EXPECT_THROW((void)personaSnapshotOf(persona, kScope), IdentityFailure) << c.name;
  }

  // The success flag is left unset, which reads as false, and there is no persona. The failure
  // code alone must decide the reason.
  pb::PersonaResponse refused;
  refused.set_failure_code(pb::IDENTITY_FAILURE_CODE_REVISION_CONFLICT);
  try {
    (void)personaSnapshotOf(refused, kScope);
    ADD_FAILURE() << "accepted a refusal";
  } catch (const IdentityFailure& e) {
    EXPECT_EQ(e.reason(), IdentityFailureReason::revisionConflict);
  }
}

// Covers what leaves the client on an update, and how a watch behaves when a failure event arrives
// between two personas.
TEST(ProfileIdentityGrpcGateway, PersonaUpdatesAreNormalisedAndTheWatchEndsOnAFailureEvent) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // A persona with a placeholder for its revision, filled with 5, 6 and 7 below so that each use
  // can be told apart by that number.
  const QString persona = QStringLiteral(R"({"authority": {"profileId": "p1", "generation": "3"},
      "assistantName": "Nova", "personalityPreset": "PERSONALITY_PRESET_CONCISE", "revision": "%1",
      "digestSha256": "ZGRkZGRkZGRkZGRkZGRkZGRkZGRkZGRkZGRkZGRkZGQ=", "updatedAt": "2026-12-15T08:00:00Z"})");
  // The update answers with revision 5. The watch sends revision 6, then a failure, then revision
  // 7, which must not reach the listener.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {
        "/vantrel.facade.identity.ProfileIdentityService/UpdatePersona": [{"response": {"success": true,
            "persona": %1}}],
        "/vantrel.facade.identity.ProfileIdentityService/WatchPersona": [{"stream": [
            {"message": {"persona": %2}},
            {"message": {"failure": {"code": "IDENTITY_FAILURE_CODE_PROFILE_GENERATION_MISMATCH"}}},
            {"message": {"persona": %3}}]}]}})")
                              .arg(persona.arg(5), persona.arg(6), persona.arg(7))));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  ProfileIdentityGrpcGateway gateway(connector);

  // The name is three blanks, which normalising reduces to nothing, so the update is refused on
  // the client. The exception of the task surfaces through blockingWait.
  EXPECT_THROW(core::async::blockingWait(gateway.updatePersona(kScope, {"", "   ", PersonaPreset::warm, ""}, 4, "r0")),
               IdentityFailure);
  // The draft needs cleaning: " boss " must be sent as "boss", and "a\r\nb\rc" as "a\nb\nc", with
  // both kinds of line ending turned into one newline.
  const auto saved = core::async::blockingWait(
      gateway.updatePersona(kScope, {" boss ", "Nova", PersonaPreset::concise, "a\r\nb\rc"}, 4, "r1"));
  EXPECT_EQ(saved.revision, 5);
  const auto sent = agent.requests("/vantrel.facade.identity.ProfileIdentityService/UpdatePersona");
  ASSERT_EQ(sent.size(), 1u);  // the blank name never left the client
  EXPECT_EQ(sent[0].value("body").toObject(),
            QJsonObject({{"requestId", "r1"},
                         {"expectedProfileGeneration", "3"},
                         {"expectedRevision", "4"},
                         {"preferredUserAddress", "boss"},
                         {"assistantName", "Nova"},
                         {"personalityPreset", "PERSONALITY_PRESET_CONCISE"},
                         {"customInstructions", "a\nb\nc"}}));

  // The callbacks capture these by reference. They are declared before the subscription so that
  // they are destroyed after it.
  std::vector<qint64> revisions;
  std::optional<IdentityFailureReason> ended;
  bool done = false;
  // The stream is opened through a helper that supplies the key. The subscription is held in a
  // variable so that it lives until the checks are done.
  auto subscription = core::connection::testing::openedForATest(
                          [&](const core::connection::StreamKey& key) { return gateway.watchPersona(key, kScope, 5); })
                          .listen([&](const PersonaSnapshot& s) { revisions.push_back(s.revision); },
                                  [&](std::exception_ptr e) {
                                    // An exception_ptr has to be rethrown to see its type. Any
                                    // other exception leaves ended empty, so the comparison below
                                    // fails instead of the exception escaping from the callback.
                                    try {
                                      std::rethrow_exception(e);
                                    } catch (const IdentityFailure& f) {
                                      ended = f.reason();
                                    } catch (...) {
                                    }
                                    // Set on an error and on a normal end alike, so the wait
                                    // finishes either way; after a normal end, ended is empty and
                                    // the reason check fails.
                                    done = true;
                                  },
                                  [&] { done = true; });
  ASSERT_TRUE(core::connection::testing::spinUntil([&] { return done; }));
  // Revision 6 came before the failure event and is delivered; 7 was scripted after it and is not.
  EXPECT_EQ(revisions, std::vector<qint64>{6});
  EXPECT_EQ(ended, IdentityFailureReason::profileGenerationMismatch);
  const auto watched = agent.requests("/vantrel.facade.identity.ProfileIdentityService/WatchPersona");
  // A single request shows that the failure ended the watch without it being opened again.
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].value("body").toObject(),
            QJsonObject({{"expectedProfileGeneration", "3"}, {"afterRevision", "5"}}));
}

}  // namespace
}  // namespace features::identity
