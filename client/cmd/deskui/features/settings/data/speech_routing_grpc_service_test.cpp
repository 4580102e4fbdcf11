/*
 * Checks the speech routing wrapper at two levels: the plugin mapping on a message built by hand,
 * and the policy calls against a fake node agent process that answers from a JSON script and
 * records what it receives. The policy that was read is handed back on write, so the version and
 * profile in the recorded request must have passed through the domain type. blockingWait finishes
 * each call before the next step.
 */
#include "features/settings/data/speech_routing_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace features::settings {
namespace {

namespace pm = vantrel::client::plugins::management;

TEST(SpeechRoutingService, PluginOptionsOfOneCapability) {
  pm::ListInstalledPluginsResponse response;
  const auto add = [&](const char* id, const char* name, int worker, bool enabled, bool withInfo = true) {
    auto* plugin = response.add_plugins();
    plugin->set_enabled(enabled);
    if (!withInfo) return;
    plugin->mutable_info()->set_plugin_id(id);
    plugin->mutable_info()->set_name(name);
    plugin->mutable_info()->set_worker_type(static_cast<vantrel::client::common::WorkerType>(worker));
  };
  // The expected lists tie worker type 40 to asr and 41 to tts. Of the rows given 40, asr-off
  // drops out as disabled, the next one for its empty id and the one after for carrying no info at
  // all; asr-b has no name, so its id is shown in its place.
  add("asr-a", "Whisper", 40, true);
  add("asr-off", "Off", 40, false);
  add("tts-a", "Voice", 41, true);
  add("", "No id", 40, true);
  add("", "", 40, true, false);
  add("asr-b", "", 40, true);
  EXPECT_EQ(speechPluginOptionsFrom(SpeechCapability::asr, response),
            (QList<SpeechPluginOption>{{"asr-a", "Whisper"}, {"asr-b", "asr-b"}}));
  EXPECT_EQ(speechPluginOptionsFrom(SpeechCapability::tts, response), (QList<SpeechPluginOption>{{"tts-a", "Voice"}}));
  EXPECT_TRUE(speechPluginOptionsFrom(SpeechCapability::kws, response).isEmpty());
}

TEST(SpeechRoutingService, PutSendsTheReadVersionAFreshRequestIdAndTheProfile) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
    "methods": {
      "/vantrel.facade.speech.SpeechRoutingService/GetSpeechRoutingPolicy": [
        {"times": 1, "response": {"success": true}},
        {"response": {"success": true, "policy": {"policyId": "p", "version": "4",
          "permissionProfile": {"configuredProfileId": "team"}}}}],
      "/vantrel.facade.speech.SpeechRoutingService/PutSpeechRoutingPolicy": [
        {"response": {"success": true, "policy": {"policyId": "p", "version": "5"}}}]
    }})")));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  SpeechRoutingGrpcService service(connector);
  // A success without a policy is a refusal.
  EXPECT_THROW(core::async::blockingWait(service.getPolicy()), core::services::CommonPublicFailure);
  // The script's first answer serves one call, so this second read gets the answer that holds a
  // policy.
  const auto policy = core::async::blockingWait(service.getPolicy());
  // Protobuf's JSON form writes 64-bit integers as strings, hence "4" in the script and the number
  // 4 here.
  EXPECT_EQ(policy.version, 4u);
  ASSERT_TRUE(policy.permissionProfile);
  EXPECT_EQ(policy.permissionProfile->configuredProfileId, std::optional<QString>("team"));

  const QList<SpeechCapabilityRoutingPolicy> capabilities = {{SpeechCapability::asr, SpeechRoutingMode::automatic, {}}};
  EXPECT_EQ(core::async::blockingWait(service.putPolicy(policy, capabilities)).version, 5u);
  // The same policy goes out again, still at version 4 although the first write answered 5. Both
  // requests are thus made from equal arguments, and a difference in request id must come from the
  // service.
  EXPECT_EQ(core::async::blockingWait(service.putPolicy(policy, capabilities)).version, 5u);
  const auto puts = agent.requests(QStringLiteral("/vantrel.facade.speech.SpeechRoutingService/PutSpeechRoutingPolicy"));
  ASSERT_EQ(puts.size(), 2u);
  const auto body0 = puts[0].value(QStringLiteral("body")).toObject();
  const auto body1 = puts[1].value(QStringLiteral("body")).toObject();
  EXPECT_EQ(body0.value(QStringLiteral("expectedVersion")).toString(), QStringLiteral("4"));
  EXPECT_NE(body0.value(QStringLiteral("requestId")).toString(), body1.value(QStringLiteral("requestId")).toString());
  EXPECT_EQ(body0.value(QStringLiteral("permissionProfile")).toObject().value(QStringLiteral("configuredProfileId")).toString(),
            QStringLiteral("team"));
  EXPECT_EQ(body0.value(QStringLiteral("capabilities")).toArray().size(), 1);
}

}  // namespace
}  // namespace features::settings
