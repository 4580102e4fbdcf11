/*
 * Runs the unary calls of the persona, active space and self profile gateways against a fake node
 * agent and checks how transport trouble reaches the caller. One table of calls feeds both tests:
 * the first has the agent answer with an error, the second has no agent to connect to. The persona
 * watch is a stream and is not in the table.
 */
#include "core/async/wait.h"
#include "core/connection/connected_fake_node_agent.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/identity/data/profile_identity_grpc_gateway.h"
#include "features/account/identity/data/user_self_profile_grpc_gateway.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace features::identity {
namespace {

const core::services::ProfileIdentityScope kScope{"p1", 3};
const QString kService = QStringLiteral("/vantrel.facade.identity.ProfileIdentityService/");

struct Call {
  const char* method;
  // Gets both gateways and uses the one that owns the method. It blocks until the task ends, so a
  // failure leaves run() as a plain exception.
  std::function<void(ProfileIdentityGrpcGateway&, UserSelfProfileGrpcGateway&)> run;
};

const std::vector<Call>& unaryCalls() {
  static const std::vector<Call> calls{
      {"GetActiveSpace", [](auto& identity, auto&) { core::async::blockingWait(identity.loadSnapshot(kScope)); }},
      {"SetActiveSpace",
       [](auto& identity, auto&) { core::async::blockingWait(identity.setActiveSpace("team", 1, "r1", kScope)); }},
      {"GetPersona", [](auto& identity, auto&) { core::async::blockingWait(identity.getPersona(kScope)); }},
      {"UpdatePersona",
       [](auto& identity, auto&) {
         // The draft has to pass the gateway's own validation, or the call would fail with
         // invalidArgument before reaching the agent.
         core::async::blockingWait(identity.updatePersona(kScope, {"boss", "Nova", PersonaPreset::warm, ""}, 4, "r2"));
       }},
      {"GetUserSelfProfile", [](auto&, auto& self) { core::async::blockingWait(self.get(kScope)); }},
      {"UpdateUserSelfProfile",
       [](auto&, auto& self) { core::async::blockingWait(self.update({.commonName = "Ann"}, 4, "r3", kScope)); }},
  };
  return calls;
}

TEST(IdentityGrpcGateways, EveryCallWaitsTheDefaultDeadlineAndRaisesATransportFailureInItsPublicForm) {
  QStringList methods;
  for (const auto& call : unaryCalls()) {
    // Builds one script entry for each method, keyed by its full path, such as ".../GetPersona",
    // with a list holding a single UNAVAILABLE error. The entries are joined with commas below.
    methods << QStringLiteral(R"("%1%2": [{"error": {"code": "UNAVAILABLE", "message": "down"}}])")
                   .arg(kService, QString::fromLatin1(call.method));
  }
  core::connection::testing::ConnectedFakeNodeAgent c(methods.join(", "));
  ProfileIdentityGrpcGateway identity(*c.connector);
  UserSelfProfileGrpcGateway self(*c.connector);

  for (const auto& call : unaryCalls()) {
    try {
      call.run(identity, self);
      ADD_FAILURE() << call.method << " succeeded";
    } catch (const core::services::GrpcPublicFailure& e) {
      EXPECT_EQ(e.kind(), core::services::GrpcPublicFailureKind::connection) << call.method;
    }
    const auto sent = c.agent.requests(kService + QString::fromLatin1(call.method));
    // Stops the test here, as the next lines read sent[0].
    ASSERT_FALSE(sent.empty()) << call.method;
    // A range and not an exact 30000 ms, because the time left shrinks on the way to the agent.
    EXPECT_GT(sent[0].value("deadlineMs").toInt(), 28500) << call.method;
    EXPECT_LE(sent[0].value("deadlineMs").toInt(), 30200) << call.method;
  }
}

TEST(IdentityGrpcGateways, WithoutAChannelFailWithTheConnectorsStateError) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // Points the connector at a directory that is expected not to exist, so there are no agent files
  // to connect with.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(QDir::tempPath() + "/none"));
  ProfileIdentityGrpcGateway identity(connector);
  UserSelfProfileGrpcGateway self(connector);
  for (const auto& call : unaryCalls()) {
    EXPECT_THROW(call.run(identity, self), core::services::StateError) << call.method;
  }
}

}  // namespace
}  // namespace features::identity
