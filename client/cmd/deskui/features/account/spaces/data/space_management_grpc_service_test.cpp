/*
 * Runs SpaceManagementGrpcService against a fake node agent process that plays back scripted JSON
 * replies, and checks both directions: how replies become domain values or failures, and what
 * requests go out. The agent has to start first, because the connector takes its files from the
 * agent's data directory, and the connector is initialised before the service makes a call.
 * blockingWait turns each coroutine into a plain call for the test.
 */
#include "features/account/spaces/data/space_management_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"

#include <gtest/gtest.h>

namespace features::space_management {
namespace {

const QString kPath = QStringLiteral("/vantrel.facade.space_management.SpaceManagementFacadeService/");

TEST(SpaceManagementGrpcService, AnswersCountOnlyWithoutAnErrorAndInvitesAreSingleUseForAWeek) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  // arg() fills every %1 with kPath, so each script is keyed by a full gRPC method path.
  // DeleteSpace reports success yet carries an error, LeaveSpace reports no success and carries
  // none; both have to surface as failures.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {
        "%1GetOverview": [{"response": {"success": true, "quota": {"privateSpaceLimit": 3, "privateSpaceUsed": 1},
            "spaces": [{"spaceId": "public", "name": "Public", "currentUserRole": "SPACE_ROLE_MEMBER", "memberCount": 9}],
            "nodes": [{"nodeId": "n1", "current": true, "active": true, "clientVersion": "1.2.0"}]}}],
        "%1DeleteSpace": [{"response": {"success": true, "error": {"code": 2001, "message": "refused"}}}],
        "%1LeaveSpace": [{"response": {"success": false}}],
        "%1CreateInvite": [{"response": {"success": true, "token": "tok-1"}}],
        "%1ListMembers": [{"response": {"success": true}}]}})")
                              .arg(kPath)));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  SpaceManagementGrpcService service(connector);

  const auto overview = core::async::blockingWait(service.getOverview("node-1"));
  EXPECT_EQ(overview.quota.privateSpaceLimit, 3);
  // Asserted rather than expected, so a wrong size ends the test before an index runs past the
  // list.
  ASSERT_EQ(overview.spaces.size(), 1);
  EXPECT_TRUE(overview.spaces[0].isPublic());
  EXPECT_EQ(overview.spaces[0].currentUserRole, SpaceRole::member);
  ASSERT_EQ(overview.nodes.size(), 1);
  EXPECT_TRUE(overview.nodes[0].current);
  EXPECT_EQ(agent.requests(kPath + "GetOverview")[0].value("body").toObject().value("currentNodeId").toString(),
            "node-1");

  EXPECT_THROW(core::async::blockingWait(service.deleteSpace("s1")), core::services::CommonPublicFailure);
  try {
    core::async::blockingWait(service.leaveSpace("s1"));
    ADD_FAILURE() << "a refusal passed";
  } catch (const core::services::CommonPublicFailure& failure) {
    // The reply gave no code to pass on, so the failure carries 2000.
    EXPECT_EQ(failure.code(), 2000);
  }

  EXPECT_EQ(core::async::blockingWait(service.createInvite("s1")).token, "tok-1");
  // Seven days are 7 * 86400 = 604800 seconds, written as a string because protobuf's JSON form
  // does so for 64-bit integers.
  EXPECT_EQ(agent.requests(kPath + "CreateInvite")[0].value("body").toObject(),
            QJsonObject({{"spaceId", "s1"}, {"maxUses", 1}, {"expiresInSeconds", "604800"}}));
  EXPECT_TRUE(core::async::blockingWait(service.listMembers("s1")).isEmpty());
}

}  // namespace
}  // namespace features::space_management
