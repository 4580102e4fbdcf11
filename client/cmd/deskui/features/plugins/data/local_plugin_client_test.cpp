/*
 * Runs a local plugin client against a fake node agent and inspects the requests the agent
 * recorded. Two calls show that the worker type travels as metadata on each and that a deadline is
 * sent only when the caller sets one. A second fake agent then takes over, and the client made
 * before the move must reach it without being rebuilt.
 */
#include "core/connection/plugin_channel_manager.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include "corvane/testing/probe.pb.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using core::connection::testing::FakeNodeAgentProcess;

constexpr core::connection::UnaryMethod<corvane::testing::ProbeRequest, corvane::testing::ProbeReply> kUnary{
    "/corvane.testing.ProbeService/Unary"};

// A plugin service client on the node agent's channel, as the plugin pages build it.
TEST(LocalPluginClient, EveryCallNamesItsWorkerAndHasOnlyItsOwnDeadline) {
  // A static reset, not tied to a connector object, so it comes before the connector below is
  // built.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  // The reply "tts" is bound to worker type 41 in the metadata, so receiving it already shows that
  // the header was sent.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {"/corvane.testing.ProbeService/Unary": [
        {"match": {"metadata": {"x-vantrel-local-plugin-worker-type": "41"}}, "response": {"text": "tts"}}]}})")));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());

  const auto client = core::connection::localPluginClientFor(
      connector.channel().handle(), vantrel::client::common::WORKER_TYPE_TTS, connector.channel());
  ASSERT_TRUE(client);
  auto plain = core::async::blockingWait(client->unary(kUnary, corvane::testing::ProbeRequest()));
  ASSERT_TRUE(plain.ok()) << plain.status.error_message();
  EXPECT_EQ(plain.response.text(), "tts");
  core::connection::CallOptions timed;
  timed.timeout = std::chrono::seconds(5);
  EXPECT_TRUE(core::async::blockingWait(client->unary(kUnary, corvane::testing::ProbeRequest(), timed)).ok());

  const auto lines = agent.requests("/corvane.testing.ProbeService/Unary");
  ASSERT_EQ(lines.size(), 2U);
  for (const auto& line : lines) {
    EXPECT_EQ(line.value("metadata").toObject().value("x-vantrel-local-plugin-worker-type").toString(), "41");
  }
  // The first call passed no options and must therefore carry no deadline.
  EXPECT_TRUE(lines[0].value("deadlineMs").isNull());
  // The time left shrinks on the way to the agent, so 5000 ms is checked with a tolerance of 1000
  // ms.
  EXPECT_NEAR(lines[1].value("deadlineMs").toDouble(), 5000, 1000);

  // The node agent moved to another port: the same client follows the connector's new channel.
  FakeNodeAgentProcess moved;
  // This answer has no metadata condition, so the worker type has to be checked in the recorded
  // request below.
  ASSERT_TRUE(moved.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {"/corvane.testing.ProbeService/Unary": [{"response": {"text": "moved"}}]}})")));
  // The first agent's port file must name the new port before reconnect() runs, since the
  // connector was built on that agent's files.
  agent.writePortFile(moved.port());
  ASSERT_TRUE(core::async::blockingWait(connector.reconnect()));
  const auto after = core::async::blockingWait(client->unary(kUnary, corvane::testing::ProbeRequest()));
  ASSERT_TRUE(after.ok()) << after.status.error_message();
  EXPECT_EQ(after.response.text(), "moved");
  const auto movedLines = moved.requests("/corvane.testing.ProbeService/Unary");
  ASSERT_EQ(movedLines.size(), 1U);
  EXPECT_EQ(movedLines[0].value("metadata").toObject().value("x-vantrel-local-plugin-worker-type").toString(), "41");
}

}  // namespace
