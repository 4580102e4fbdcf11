/*
 * Runs the model client against a fake node agent process and checks both what the caller receives
 * and what the agent recorded. The first test scripts replies, makes three unary calls and one
 * subscription, then compares the recorded bodies, deadlines and metadata. The second reads the
 * provider with a connector that was never initialized and expects the state error.
 */
#include "features/plugins/data/plugin_model_management_api.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using core::async::blockingWait;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::spinUntil;
using features::plugin_manager::PluginModelManagementApi;
using features::plugin_manager::pluginModelManagementClientProvider;
namespace common = vantrel::client::common;
namespace pm = vantrel::client::plugins::management;

// Shared prefix of the method paths; it fills the script's placeholders and later selects the
// recorded requests.
constexpr char kModels[] = "/vantrel.client.plugins.management.PluginModelManagementService/";

// Text that fails to parse gives an empty object, so a typo in an expected body shows up as a
// mismatch with the recorded one.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

pm::PluginModelOperationRequest operation(const char* modelId, const char* requestId) {
  pm::PluginModelOperationRequest request;
  request.mutable_target()->set_worker_type(common::WORKER_TYPE_ASR);
  request.mutable_target()->set_model_id(modelId);
  request.set_request_id(requestId);
  return request;
}

TEST(PluginModelManagementClient, ForwardsRequestsUnchangedWithDeadlinesAndNoMetadata) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  // arg replaces every %1 with the service prefix. The sequence is the string "7" because
  // protobuf's JSON form writes 64-bit integers as strings.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {
      "%1ListPluginModels": [{"response": {"activeModelIds": ["m1"]}}],
      "%1EnablePluginModel": [{"response": {"success": true, "operationId": "op-1"}}],
      "%1UninstallPluginModel": [{"error": {"code": "NOT_FOUND"}}],
      "%1SubscribePluginModelStatus": [{"stream": [{"message": {"sequence": "7", "terminal": true}}]}]}})")
                              .arg(kModels)));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  // Has to finish before the provider is read, since building the client throws while the
  // connector has no channel.
  blockingWait(connector.initialize());
  // Declared after the connector it points to, so it is destroyed first.
  core::state::ProviderContainer container(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  const std::shared_ptr<PluginModelManagementApi> api = container.read(pluginModelManagementClientProvider);
  ASSERT_TRUE(api);

  pm::ListPluginModelsRequest list;
  list.set_worker_type(common::WORKER_TYPE_ASR);
  EXPECT_EQ(blockingWait(api->listPluginModels(list)).active_model_ids(0), "m1");
  EXPECT_EQ(blockingWait(api->enablePluginModel(operation("m1", "40-enable-m1-1-1"))).operation_id(), "op-1");
  auto uninstall = operation("m1", "40-uninstall-m1-2-2");
  uninstall.set_force(true);
  // The scripted NOT_FOUND takes the path in forward that throws instead of returning a response.
  EXPECT_THROW(blockingWait(api->uninstallPluginModel(uninstall)), core::services::GrpcStatusError);

  pm::SubscribePluginModelStatusRequest subscribe;
  subscribe.set_worker_type(common::WORKER_TYPE_ASR);
  subscribe.set_after_sequence(6);
  std::vector<qint64> sequences;
  bool done = false;
  auto sub = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
               return api->subscribePluginModelStatus(key, subscribe);
             })
                 .listen([&](const pm::PluginModelStatusEvent& e) { sequences.push_back(e.sequence()); }, {},
                         [&] { done = true; });
  // forwardedTo skips an empty error handler and still reports the end, so done alone does not
  // prove success; the sequence check below does that.
  ASSERT_TRUE(spinUntil([&] { return done; }));
  EXPECT_EQ(sequences, std::vector<qint64>{7});

  // Unary calls end within 30 s; the subscription is the card's and has no deadline.
  const struct {
    const char* method;
    const char* body;
    int deadlineSeconds;
  } expected[] = {
      {"ListPluginModels", R"({"workerType": "WORKER_TYPE_ASR"})", 30},
      {"EnablePluginModel",
       R"({"target": {"workerType": "WORKER_TYPE_ASR", "modelId": "m1"}, "requestId": "40-enable-m1-1-1"})", 30},
      {"UninstallPluginModel",
       R"({"target": {"workerType": "WORKER_TYPE_ASR", "modelId": "m1"}, "requestId": "40-uninstall-m1-2-2", "force": true})",
       30},
      {"SubscribePluginModelStatus", R"({"workerType": "WORKER_TYPE_ASR", "afterSequence": "6"})", 0},
  };
  // Replays the table against the agent's log, with SCOPED_TRACE naming the method in a failure.
  for (const auto& e : expected) {
    SCOPED_TRACE(e.method);
    const auto lines = agent.requests(QString(kModels) + e.method);
    // Exactly one entry per method also shows that the failed uninstall was not sent again.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].value("body").toObject(), json(e.body));
    // Zero in the table stands for no deadline. The log must hold an explicit null, because isNull
    // is false for a missing key.
    if (e.deadlineSeconds == 0) {
      EXPECT_TRUE(lines[0].value("deadlineMs").isNull());
    } else {
      // For 30 s this accepts 28000 to 32000 ms, which leaves room for time spent before the agent
      // reads the deadline.
      EXPECT_NEAR(lines[0].value("deadlineMs").toDouble(), e.deadlineSeconds * 1000.0, 2000);
    }
    // Metadata may be present, but no key may start with "x-".
    for (const auto& key : lines[0].value("metadata").toObject().keys()) {
      EXPECT_FALSE(key.startsWith("x-")) << key.toStdString();
    }
  }
}

TEST(PluginModelManagementClient, WithoutAChannelTheProviderFailsWithTheStateError) {
  // initialize is deliberately not called, so hasChannel is false when the provider builds the
  // client.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  core::state::ProviderContainer container(
      {core::connection::nodeAgentConnectorProvider.overrideWithValue(&connector)});
  try {
    (void)container.read(pluginModelManagementClientProvider);
    // Reached only if the read returns normally; an exception of another type escapes the catch
    // and fails the test as well.
    FAIL();
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()"));
  }
}

}  // namespace
