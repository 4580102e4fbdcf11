/*
 * Runs the real gRPC wrapper, status source and channel manager against a fake node agent scripted
 * in JSON, and checks which workers end up with a channel. Each test builds one Watched,
 * initialises its manager, spins until the streamed events have arrived and suspends the manager
 * before the fixture is destroyed. The scripts differ in how the watch behaves: two hold the
 * stream open, one lets it end so that the retry can be seen.
 */
#include "features/plugins/data/plugin_channel_status_source.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/log/app_log_service.h"
#include "features/plugins/data/plugin_grpc_service.h"
#include "vantrel/client/common/worker_type.pb.h"
#include "vantrel/client/plugins/management/status.pb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using core::async::blockingWait;
using core::connection::PluginChannel;
using core::connection::PluginChannelManager;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
namespace common = vantrel::client::common;

// Method path prefix. It fills the %1 marks in the scripts and is used again to look up the
// recorded requests.
constexpr char kStatus[] = "/vantrel.client.plugins.management.PluginManagementStatusService/";

// The channel manager over the real wrapper and a fake node agent.
struct Watched {
  // The order matters: the agent has to be running before the connector reads the files in its
  // data directory, and the connector has to be initialised before the layers above use it.
  explicit Watched(const QString& methodsJson) {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    // The inner arg fills the script's %1 marks first, so "%1WatchPluginStatus" becomes the full
    // method path; the outer arg then puts the script into the "methods" object.
    EXPECT_TRUE(agent.start(
        QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
            .arg(methodsJson.arg(kStatus))));
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    blockingWait(connector->initialize());
    service = std::make_unique<features::plugin_manager::PluginGrpcService>(*connector);
    source = std::make_unique<features::plugin_manager::PluginGrpcStatusSource>(*service);
    // The channel is looked up through the connector whenever the manager asks, not captured once.
    // The lambda holds this, so a Watched must stay where it was built.
    manager = std::make_unique<PluginChannelManager>(*source,
                                                     [this] { return connector->channel().handle(); });
  }
  // Members are destroyed in reverse order, so the manager goes before the source, service,
  // connector and agent it depends on. Keep this order when adding one.
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<features::plugin_manager::PluginGrpcService> service;
  std::unique_ptr<features::plugin_manager::PluginGrpcStatusSource> source;
  std::unique_ptr<PluginChannelManager> manager;
};

TEST(PluginGrpcStatusSource, SnapshotAndWatchDriveTheChannels) {
  // ASR is stopped in the plugin row but running in runtimeStatuses, and the test expects a
  // channel, so the runtime entry wins. RERANK starts out running and is taken down by the watch;
  // TTS is known from the watch alone.
  Watched w(QStringLiteral(R"(
      "%1ListInstalledPlugins": [{"response": {
        "plugins": [{"info": {"workerType": "WORKER_TYPE_ASR"}, "runStatus": "WORKER_STATUS_STOPPED"},
                    {"info": {"workerType": "WORKER_TYPE_RERANK"}, "runStatus": "WORKER_STATUS_RUNNING"}],
        "runtimeStatuses": [{"workerType": "WORKER_TYPE_ASR", "status": {"runStatus": "WORKER_STATUS_RUNNING"}}]}}],
      "%1WatchPluginStatus": [{"stream": [
        {"message": {"workerType": "WORKER_TYPE_TTS", "currentStatus": "WORKER_STATUS_STARTING"}},
        {"message": {"workerType": "WORKER_TYPE_TTS", "currentStatus": "WORKER_STATUS_RUNNING"}},
        {"message": {"workerType": "WORKER_TYPE_RERANK", "currentStatus": "WORKER_STATUS_ERROR"}}], "hold": true}])"));
  // Listening starts before initialize so that the initial "no channel" value is recorded too.
  std::vector<bool> tts;
  auto subscription =
      w.manager->channelStream(common::WORKER_TYPE_TTS).listen([&](const PluginChannel& c) { tts.push_back(bool(c)); });

  blockingWait(w.manager->initialize());
  EXPECT_NE(w.manager->channelFor(common::WORKER_TYPE_ASR), nullptr);
  // Two values are expected from two TTS events plus the initial one: STARTING changes nothing, so
  // the list is false, then true.
  ASSERT_TRUE(spinUntil([&] { return tts.size() == 2; }));
  EXPECT_EQ(tts, (std::vector<bool>{false, true}));
  EXPECT_NE(w.manager->channelFor(common::WORKER_TYPE_TTS), nullptr);
  ASSERT_TRUE(spinUntil([&] { return w.manager->channelFor(common::WORKER_TYPE_RERANK) == nullptr; }));

  const auto snapshot = w.agent.requests(QString(kStatus) + "ListInstalledPlugins");
  ASSERT_EQ(snapshot.size(), 1U);
  // The call carries a 30 s deadline; the 2 s tolerance covers time spent before the agent records
  // it.
  EXPECT_NEAR(snapshot[0].value("deadlineMs").toDouble(), 30000, 2000);
  const auto watches = w.agent.requests(QString(kStatus) + "WatchPluginStatus");
  ASSERT_EQ(watches.size(), 1U);
  const auto types = watches[0].value("body").toObject().value("workerType").toArray();
  // The watch names its worker types explicitly, the zero value included, so a change to the
  // watched set changes this count.
  ASSERT_EQ(types.size(), 16);
  EXPECT_EQ(types.first().toString(), "WORKER_TYPE_UNSPECIFIED");
  EXPECT_EQ(types.at(1).toString(), "WORKER_TYPE_DESKUI");
  EXPECT_EQ(types.last().toString(), "WORKER_TYPE_KB_SEARCH");
  EXPECT_GT(watches[0].value("deadlineMs").toDouble(), 3500000);
  blockingWait(w.manager->suspend());
}

TEST(PluginGrpcStatusSource, AnEndedWatchIsReopenedAfterOneSecond) {
  Watched w(QStringLiteral(R"(
      "%1ListInstalledPlugins": [{"error": {"code": "UNAVAILABLE"}}],
      "%1WatchPluginStatus": [{"stream": [
        {"message": {"workerType": "WORKER_TYPE_IMAGE_OCR", "currentStatus": "WORKER_STATUS_RUNNING"}}]}])"));
  // Installed after the fixture, so connector start-up is not on the fake clock, but before
  // initialize, so the retry timer is.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  blockingWait(w.manager->initialize());
  // A failed snapshot keeps nothing from being watched.
  ASSERT_TRUE(spinUntil([&] { return w.manager->channelFor(common::WORKER_TYPE_IMAGE_OCR) != nullptr; }));
  // Advancing before the retry timer exists would leave it waiting for time that never comes.
  ASSERT_TRUE(spinUntil([&] { return clock.pendingTimers() > 0; }));
  clock.advance(PluginChannelManager::kRetryDelay);
  // A retry reads the installed list again as well as reopening the watch.
  EXPECT_TRUE(w.agent.waitForRequests(QString(kStatus) + "ListInstalledPlugins", 2));
  EXPECT_TRUE(w.agent.waitForRequests(QString(kStatus) + "WatchPluginStatus", 2));
  // The worker last seen running keeps its channel through the retry.
  EXPECT_NE(w.manager->channelFor(common::WORKER_TYPE_IMAGE_OCR), nullptr);
  blockingWait(w.manager->suspend());
}

TEST(PluginGrpcStatusSource, AnalysisNotifierLogsItsChannel) {
  Watched w(QStringLiteral(R"(
      "%1ListInstalledPlugins": [{"response": {}}],
      "%1WatchPluginStatus": [{"stream": [
        {"message": {"workerType": "WORKER_TYPE_ANALYSIS", "currentStatus": "WORKER_STATUS_RUNNING"}}], "hold": true}])"));
  // The log service is shared by the process, so its configuration is saved here and put back at
  // the end.
  auto& logs = core::log::AppLogService::instance();
  const auto saved = logs.config();
  blockingWait(logs.updateConfig(saved.copyWith({.level = core::log::AppLogLevel::trace})));
  LogCapture log;
  core::state::ProviderContainer container(
      {core::connection::pluginChannelManagerProvider.overrideWithValue(w.manager.get())});
  // This first read creates the provider while no channel exists, which is what yields the
  // "available=false" line checked below.
  EXPECT_EQ(container.read(core::connection::analysisChannelProvider), nullptr);
  blockingWait(w.manager->initialize());
  ASSERT_TRUE(spinUntil([&] { return container.read(core::connection::analysisChannelProvider) != nullptr; }));
  EXPECT_EQ(log.containing("[AnalysisChannelNotifier] initial channel available=false").size(), 1);
  EXPECT_EQ(log.containing("[AnalysisChannelNotifier] channel update available=true").size(), 1);
  EXPECT_EQ(log.containing("PluginChannelManager: 初始化 node_agent 本地插件状态门").size(), 1);
  blockingWait(w.manager->suspend());
  blockingWait(logs.updateConfig(saved));
}

}  // namespace
