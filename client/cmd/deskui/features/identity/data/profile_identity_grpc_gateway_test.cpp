/*
 * Exercises the identity gateway at two levels. The first test feeds hand-built protobuf answers
 * straight to activeSpaceSnapshotOf, starting from one valid answer and changing it per case. The
 * second runs the real gateway against a fake agent process with scripted replies, then inspects
 * the request bodies the agent recorded. Both share kScope, so the profile id and generation in
 * the answers and in the script must agree with it.
 */
#include "features/identity/data/profile_identity_grpc_gateway.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "vantrel/facade/identity/identity.pb.h"

#include <gtest/gtest.h>

namespace features::identity {
namespace {

namespace pb = vantrel::facade::identity;

// Profile p1 at generation 3; answer() and the scripted JSON repeat these values, and changing one
// place alone makes the valid answers fail.
const core::services::ProfileIdentityScope kScope{"p1", 3};

// Builds an answer that passes every check, so a case that alters it fails for that alteration
// alone. Nanos stay at their default 0, which is in range.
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

// Returns the reason of the expected refusal. Exceptions of other types are not caught and fail
// the test by themselves.
IdentityFailureReason reasonOf(const pb::ActiveSpaceResponse& response) {
  try {
    (void)activeSpaceSnapshotOf(response, kScope);
  } catch (const IdentityFailure& e) {
    return e.reason();
  }
  // Reached only when the answer was accepted. The value returned next matches no expected reason
  // in the table, so the comparison fails too and names the case.
  ADD_FAILURE() << "accepted";
  return IdentityFailureReason::internal;
}

TEST(ActiveSpaceAnswer, OnlyAWellFormedAnswerOfTheRequestedProfileIsUsed) {
  EXPECT_EQ(activeSpaceSnapshotOf(answer(), kScope), (ActiveSpaceSnapshot{kScope, "team", 4}));
  // 128 bytes is the longest id allowed; the case with 129 bytes below covers the other side of
  // the limit.
  EXPECT_EQ(activeSpaceSnapshotOf(answer(std::string(128, 'a')), kScope).activeSpaceId.size(), 128);

  using R = IdentityFailureReason;
  // Each case pairs one edit of the valid answer with the reason it must produce; name appears in
  // the failure message.
  struct Case {
    const char* name;
    std::function<void(pb::ActiveSpaceResponse&)> change;
    R reason;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"success without payload", [](auto& r) { r.clear_snapshot(); }, R::protocolViolation},
           {"refused: revision conflict",
            [](auto& r) {
              // The snapshot stays in place, which shows that success being false is enough to
              // refuse an answer, even with a usable payload.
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
    // A fresh answer for each case keeps one edit from leaking into the next.
    auto response = answer();
    c.change(response);
    EXPECT_EQ(reasonOf(response), c.reason) << c.name;
  }
}

TEST(ProfileIdentityGrpcGateway, RequestsCarryTheGenerationRevisionAndRequestId) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // Each method has one scripted reply. The 64-bit fields are written as strings, as protobuf's
  // JSON mapping does, so generation 3 appears as "3".
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {
        "/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace": [{"response": {"success": true,
            "snapshot": {"authority": {"profileId": "p1", "generation": "3"}, "spaceId": "public", "revision": "1",
                         "updatedAt": "2026-12-15T08:00:00Z"}}}],
        "/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace": [{"response": {"success": true,
            "snapshot": {"authority": {"profileId": "p1", "generation": "3"}, "spaceId": "team", "revision": "2",
                         "updatedAt": "2026-12-15T08:01:00Z"}}}]}})")));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  // The connector is initialized before the gateway makes its first call through it.
  core::async::blockingWait(connector.initialize());
  ProfileIdentityGrpcGateway gateway(connector);
  EXPECT_EQ(core::async::blockingWait(gateway.loadSnapshot(kScope)), (ActiveSpaceSnapshot{kScope, "public", 1}));
  // Passes revision 1, the one the load above returned; the scripted reply then moves the space to
  // revision 2.
  EXPECT_EQ(core::async::blockingWait(gateway.setActiveSpace("team", 1, "req-1", kScope)),
            (ActiveSpaceSnapshot{kScope, "team", 2}));
  const auto get = agent.requests("/vantrel.facade.identity.ProfileIdentityService/GetActiveSpace");
  // Asserted rather than expected, because the next line indexes the first request and must not
  // run on an empty list.
  ASSERT_EQ(get.size(), 1u);
  EXPECT_EQ(get[0].value("body").toObject().value("expectedProfileGeneration").toString(), "3");
  const auto set = agent.requests("/vantrel.facade.identity.ProfileIdentityService/SetActiveSpace");
  ASSERT_EQ(set.size(), 1u);
  // Compares the whole body, so a missing field, an extra one or a changed value fails the test.
  EXPECT_EQ(set[0].value("body").toObject(),
            QJsonObject({{"requestId", "req-1"},
                         {"expectedProfileGeneration", "3"},
                         {"expectedSpaceRevision", "1"},
                         {"spaceId", "team"}}));
}

}  // namespace
}  // namespace features::identity
