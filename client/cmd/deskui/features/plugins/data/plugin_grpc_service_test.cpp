/*
 * Runs the service against a fake node agent process that answers from scripted JSON rules and
 * keeps a journal of the requests it gets. A Connected fixture starts the agent, connects to it
 * and builds the service; a test then calls operations and compares the journalled body, deadline
 * and metadata with what it expects. Further tests cover failure replies, transport errors, both
 * streams, the gateway's check of market details and a connector without a channel. The method
 * table is compared with the compiled protobuf services without any agent.
 */
#include "features/plugins/data/plugin_grpc_service.h"
#include "core/connection/stream_key_test_support.h"
#include "core/connection/watch_reopener.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "features/plugins/data/grpc_plugin_manager_gateway.h"
#include "features/plugins/data/plugin_management_methods.h"
#include "vantrel/client/plugins/management/services.pb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using core::async::blockingWait;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;
using core::connection::testing::spinUntil;
using features::plugin_manager::PluginGrpcService;
namespace common = vantrel::client::common;
namespace pm = vantrel::client::plugins::management;
namespace methods = features::plugin_manager::methods;

// Each prefix ends in a slash, so appending a method name gives the full gRPC path, which is the
// key of the agent's rules and of its journal.
constexpr char kStatus[] = "/vantrel.client.plugins.management.PluginManagementStatusService/";
constexpr char kControl[] = "/vantrel.client.plugins.management.PluginManagementControlService/";
constexpr char kMarket[] = "/vantrel.client.plugins.management.PluginManagementMarketService/";

// Text that does not parse gives an empty object, just as "{}" does, so expected bodies have to be
// valid JSON.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// A service connected to its own fake agent. The argument is the inside of the "methods" object:
// comma-separated pairs of path and rule list, without outer braces.
struct Connected {
  explicit Connected(const QString& methodsJson) {
    // A static function, so what it resets is not tied to one connector. It runs before the new
    // agent starts, so that the endpoint of an earlier test does not carry over.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(
        QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"}, "methods": {%1}})")
            .arg(methodsJson)));
    // The connector finds the agent through the files in its data directory, so the agent has to
    // be started first.
    connector = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent.dataDir()));
    // Blocks until the connection attempt is over, because the operations need a channel.
    blockingWait(connector->initialize());
    service = std::make_unique<PluginGrpcService>(*connector);
  }
  // The journal line of the n-th request of a method, once it has arrived.
  QJsonObject request(const QString& path, int n = 0) const {
    // n counts from zero, so n = 1 needs two journalled requests. EXPECT is used because ASSERT
    // cannot return from a function that has a result.
    EXPECT_TRUE(agent.waitForRequests(path, n + 1)) << path.toStdString();
    const auto lines = agent.requests(path);
    // If the request never came, the expectation above has already failed; the empty object only
    // avoids an index out of range.
    return static_cast<int>(lines.size()) > n ? lines[n] : QJsonObject();
  }
  // Members are destroyed from the last to the first: the service goes before the connector it
  // refers to, and the connector before the agent process it talks to.
  FakeNodeAgentProcess agent;
  std::unique_ptr<core::connection::NodeAgentConnector> connector;
  std::unique_ptr<PluginGrpcService> service;
};

// Checks the time limit the agent saw and that no metadata key starts with "x-". For 10 s the
// accepted range is above 5000 ms and up to 10100 ms. A request without a deadline reads as 0 and
// fails the lower bound.
void expectPlainCall(const QJsonObject& line, int deadlineSeconds) {
  // The wire rounds long timeouts up to a coarser unit.
  const double deadline = line.value("deadlineMs").toDouble();
  EXPECT_LE(deadline, deadlineSeconds * 1000.0 * 1.01);
  EXPECT_GT(deadline, deadlineSeconds * 1000.0 - 5000);
  for (const auto& key : line.value("metadata").toObject().keys()) {
    EXPECT_FALSE(key.startsWith("x-")) << key.toStdString();
  }
}

// Compares each listed entry of the method table with the compiled service descriptors. An empty
// string means that the two agree.
TEST(PluginManagementMethods, MatchTheCompiledServices) {
  // The service descriptors are linked only when something refers to them.
  const void* volatile services = &descriptor_table_vantrel_2fclient_2fplugins_2fmanagement_2fservices_2eproto;
  (void)services;
  // The list is written by hand and also holds the model methods, which PluginGrpcService does not
  // call. A new table entry is checked only once it is added here.
  const std::vector<std::string> mismatches = {
      core::connection::rpcMethodMismatch(methods::kListInstalledPlugins),
      core::connection::rpcMethodMismatch(methods::kGetPluginStatus),
      core::connection::rpcMethodMismatch(methods::kWatchPluginStatus),
      core::connection::rpcMethodMismatch(methods::kListInstalledPluginNotices),
      core::connection::rpcMethodMismatch(methods::kReadInstalledPluginNotice),
      core::connection::rpcMethodMismatch(methods::kStartPlugin),
      core::connection::rpcMethodMismatch(methods::kStopPlugin),
      core::connection::rpcMethodMismatch(methods::kRestartPlugin),
      core::connection::rpcMethodMismatch(methods::kSetPluginDevicePreference),
      core::connection::rpcMethodMismatch(methods::kListMarketPlugins),
      core::connection::rpcMethodMismatch(methods::kGetMarketPluginDetails),
      core::connection::rpcMethodMismatch(methods::kGetPluginInstallPlan),
      core::connection::rpcMethodMismatch(methods::kInstallPlugin),
      core::connection::rpcMethodMismatch(methods::kUninstallPlugin),
      core::connection::rpcMethodMismatch(methods::kRollbackPlugin),
      core::connection::rpcMethodMismatch(methods::kListPluginGPUAcceptances),
      core::connection::rpcMethodMismatch(methods::kRevokePluginGPUAcceptance),
      core::connection::rpcMethodMismatch(methods::kListPluginModels),
      core::connection::rpcMethodMismatch(methods::kInstallPluginModel),
      core::connection::rpcMethodMismatch(methods::kEnablePluginModel),
      core::connection::rpcMethodMismatch(methods::kDisablePluginModel),
      core::connection::rpcMethodMismatch(methods::kUninstallPluginModel),
      core::connection::rpcMethodMismatch(methods::kCancelPluginModelOperation),
      core::connection::rpcMethodMismatch(methods::kSubscribePluginModelStatus),
      core::connection::rpcMethodMismatch(methods::kListQuarantinedModelSnapshots),
      core::connection::rpcMethodMismatch(methods::kDeleteQuarantinedModelSnapshot),
  };
  // EXPECT lets the loop go on, so one run reports all the mismatches.
  for (const auto& mismatch : mismatches) {
    EXPECT_EQ(mismatch, "");
  }
}

// One row of the table below: the full gRPC path, the deadline in seconds, the exact JSON body the
// agent must see, and the call that produces it.
struct UnaryCase {
  QString path;
  int deadlineSeconds;
  // Points to string literals, which live as long as the program.
  const char* body;
  std::function<void(PluginGrpcService&)> run;
};

// Each row runs one operation and compares the whole body, so an unexpected extra field fails as
// well. Fields at their default value are absent from the journal: the StopPlugin row expects no
// "force", although the service sets it to false.
TEST(PluginGrpcService, UnaryRequestsCarryTheirFieldsAndDeadlines) {
  const std::vector<UnaryCase> cases = {
      {QString(kStatus) + "ListInstalledPlugins", 30, R"({"includeRuntimeStatus": true})",
       [](auto& s) { blockingWait(s.listInstalledPlugins()); }},
      {QString(kStatus) + "GetPluginStatus", 10, R"({"workerType": "WORKER_TYPE_TTS"})",
       [](auto& s) { blockingWait(s.getPluginStatus(common::WORKER_TYPE_TTS)); }},
      {QString(kStatus) + "ListInstalledPluginNotices", 10, "{}",
       [](auto& s) { blockingWait(s.listInstalledPluginNotices()); }},
      {QString(kStatus) + "ReadInstalledPluginNotice", 10,
       R"({"id": "b1", "subjectSha256": "s1", "relativePath": "LICENSE", "expectedSha256": "e1"})",
       [](auto& s) { blockingWait(s.readInstalledPluginNotice("b1", "s1", "LICENSE", "e1")); }},
      {QString(kControl) + "StartPlugin", 30, R"({"workerType": "WORKER_TYPE_ASR"})",
       [](auto& s) { blockingWait(s.startPlugin(common::WORKER_TYPE_ASR)); }},
      {QString(kControl) + "StartPlugin", 30, R"({"workerType": "WORKER_TYPE_ASR", "pluginId": "asr-1"})",
       [](auto& s) { blockingWait(s.startPlugin(common::WORKER_TYPE_ASR, "asr-1")); }},
      {QString(kControl) + "StopPlugin", 35, R"({"workerType": "WORKER_TYPE_ASR", "timeoutSeconds": 30})",
       [](auto& s) { blockingWait(s.stopPlugin(common::WORKER_TYPE_ASR)); }},
      {QString(kControl) + "RestartPlugin", 60, R"({"workerType": "WORKER_TYPE_TTS", "pluginId": "tts-1"})",
       [](auto& s) { blockingWait(s.restartPlugin(common::WORKER_TYPE_TTS, "tts-1")); }},
      {QString(kControl) + "SetPluginDevicePreference", 60,
       R"({"workerType": "WORKER_TYPE_RERANK", "preference": "PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED", "restartIfRunning": true})",
       [](auto& s) {
         // Both the enum values and the flag differ from their defaults, so each of them has to
         // show up in the body.
         blockingWait(s.setPluginDevicePreference(common::WORKER_TYPE_RERANK, pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED,
                                                  true));
       }},
      {QString(kMarket) + "ListMarketPlugins", 30, R"({"sortBy": "MARKET_SORT_BY_POPULAR", "page": 1, "pageSize": 20})",
       [](auto& s) { blockingWait(s.listMarketPlugins(std::nullopt, 1, 20)); }},
      {QString(kMarket) + "ListMarketPlugins", 30, R"({"sortBy": "MARKET_SORT_BY_POPULAR", "page": 2, "pageSize": 20})",
       [](auto& s) { blockingWait(s.listMarketPlugins(QString(), 2, 20)); }},
      {QString(kMarket) + "ListMarketPlugins", 30,
       R"({"sortBy": "MARKET_SORT_BY_POPULAR", "page": 1, "pageSize": 10, "keyword": "ocr"})",
       [](auto& s) { blockingWait(s.listMarketPlugins(QString("ocr"), 1, 10)); }},
      {QString(kMarket) + "GetMarketPluginDetails", 10, R"({"pluginId": "p1"})",
       [](auto& s) { blockingWait(s.getMarketPluginDetails("p1")); }},
      {QString(kMarket) + "GetPluginInstallPlan", 120,
       R"({"pluginId": "p1", "workerType": "WORKER_TYPE_IMAGE_OCR", "devicePreference": "PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED"})",
       [](auto& s) {
         // The two empty arguments are the user id and the version. Neither may appear in the
         // body; the next row passes both and expects both.
         blockingWait(s.getPluginInstallPlan("p1", pm::PLUGIN_DEVICE_PREFERENCE_CPU_PREFERRED, {}, {},
                                             common::WORKER_TYPE_IMAGE_OCR));
       }},
      {QString(kMarket) + "GetPluginInstallPlan", 120,
       R"({"pluginId": "p1", "version": "2.0.0", "workerType": "WORKER_TYPE_IMAGE_OCR", "devicePreference": "PLUGIN_DEVICE_PREFERENCE_AUTO", "userId": "u1"})",
       [](auto& s) {
         // User id and version are neighbouring strings in the call. Their different values make a
         // mix-up visible in the body.
         blockingWait(s.getPluginInstallPlan("p1", pm::PLUGIN_DEVICE_PREFERENCE_AUTO, "u1", "2.0.0",
                                             common::WORKER_TYPE_IMAGE_OCR));
       }},
      {QString(kMarket) + "UninstallPlugin", 60, R"({"pluginId": "p1", "workerType": "WORKER_TYPE_ASR"})",
       [](auto& s) { blockingWait(s.uninstallPlugin("p1", common::WORKER_TYPE_ASR)); }},
      {QString(kMarket) + "RollbackPlugin", 60,
       R"({"pluginId": "p1", "workerType": "WORKER_TYPE_ASR", "restartIfRunning": true})",
       [](auto& s) { blockingWait(s.rollbackPlugin("p1", true, common::WORKER_TYPE_ASR)); }},
      {QString(kMarket) + "ListPluginGPUAcceptances", 15, R"({"userId": "u1", "includeInactive": true})",
       [](auto& s) { blockingWait(s.listGPUAcceptances({}, "u1")); }},
      {QString(kMarket) + "RevokePluginGPUAcceptance", 15,
       R"({"userId": "u1", "acceptanceId": "a1", "requestId": "r1", "reason": "user_requested_from_plugin_manager"})",
       [](auto& s) { blockingWait(s.revokeGPUAcceptance("a1", "r1", "u1")); }},
  };
  // The rules become keys of one JSON object, so each path may appear only once. StartPlugin has
  // two rows and ListMarketPlugins three, but each gets a single rule, which answers all its
  // requests with an empty response.
  QStringList rules;
  for (const auto& c : cases) {
    const QString rule = QStringLiteral(R"("%1": [{"response": {}}])").arg(c.path);
    if (!rules.contains(rule)) {
      rules << rule;
    }
  }
  Connected c(rules.join(','));
  // Counts the rows already run for each path. A new path starts at 0, so the second StartPlugin
  // row reads journal entry 1.
  std::map<QString, int> seen;
  for (const auto& one : cases) {
    // Several rows share a path, so the body is added to tell which row failed.
    SCOPED_TRACE(one.path.toStdString() + " " + one.body);
    one.run(*c.service);
    // The increment happens after the index is read, which leaves the counter ready for the next
    // row of the same path.
    const auto line = c.request(one.path, seen[one.path]++);
    EXPECT_EQ(line.value("body").toObject(), json(one.body));
    expectPlainCall(line, one.deadlineSeconds);
  }
}

// A reply that reports a failure still has an OK gRPC status, so nothing is thrown and the caller
// gets success, message and error code as the agent sent them.
TEST(PluginGrpcService, ResponsesWithFailuresComeBackUnchanged) {
  Connected c(QStringLiteral(
      R"("%1StartPlugin": [{"response": {"success": false, "message": "busy", "error": {"code": "ERROR_CODE_INTERNAL_ERROR"}}}])")
                  .arg(kControl));
  const auto response = blockingWait(c.service->startPlugin(common::WORKER_TYPE_ASR));
  EXPECT_FALSE(response.success());
  EXPECT_EQ(response.message(), "busy");
  EXPECT_EQ(response.error().code(), common::ERROR_CODE_INTERNAL_ERROR);
}

// The status is scripted as a gRPC error and not as a response, so it takes the throwing branch of
// the call template.
TEST(PluginGrpcService, TransportFailureIsPublicLoggedAndRaisesTheAuthEventOnce) {
  Connected c(QStringLiteral(R"("%1GetPluginStatus": [{"error": {"code": "UNAUTHENTICATED", "message": "secret"}}])")
                  .arg(kStatus));
  // The capture and the listener below are set up before the call, since they have to be there
  // when the failure is logged and the event raised.
  LogCapture log;
  int events = 0;
  auto subscription = core::connection::GrpcAuthRequiredEvents::stream().listen(
      [&](const core::connection::GrpcAuthRequiredEvent&) { ++events; });
  EXPECT_THROW(blockingWait(c.service->getPluginStatus(common::WORKER_TYPE_ASR)), core::services::GrpcPublicFailure);
  EXPECT_EQ(events, 1);
  // The log line names the service and the transport code. The agent's own message, "secret" here,
  // must not be in it.
  const auto lines = log.containing(QStringLiteral("gRPC 调用失败 [PluginGrpcService] transportCode=UNAUTHENTICATED"));
  // ASSERT stops the test here, because the next line reads the first entry.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_FALSE(lines[0].contains("secret"));
}

TEST(PluginGrpcService, StreamsCarryTheirRequestsAndDeliverRawErrors) {
  // The InstallPlugin rule with a match comes first and the general one second. An install without
  // a version falls through to the second and gets two messages; one for 1.2.0 gets a single
  // message and then UNAUTHENTICATED.
  Connected c(QStringLiteral(R"(
      "%1WatchPluginStatus": [{"stream": [{"message": {"workerType": "WORKER_TYPE_TTS", "currentStatus": "WORKER_STATUS_RUNNING"}}]}],
      "%2InstallPlugin": [
        {"match": {"request": {"version": "1.2.0"}}, "stream": [{"message": {}}], "error": {"code": "UNAUTHENTICATED"}},
        {"stream": [{"message": {}}, {"message": {}}]}])")
                  .arg(kStatus, kMarket));
  // Counts over the whole test, so the final check covers both watches and both installs.
  int authEvents = 0;
  auto authSubscription = core::connection::GrpcAuthRequiredEvents::stream().listen(
      [&](const core::connection::GrpcAuthRequiredEvent&) { ++authEvents; });

  std::vector<pm::PluginStatusEvent> events;
  bool watchDone = false;
  // The helper supplies the stream key the watch needs. The subscription is kept in a variable
  // while the stream is being waited for, and the callbacks are for data, error and end, in that
  // order.
  auto watch = core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
                 return c.service->watchPluginStatus(key);
               }).listen([&](const pm::PluginStatusEvent& e) { events.push_back(e); }, {}, [&] { watchDone = true; });
  // Later checks read the events, so the test stops if the stream never ends.
  ASSERT_TRUE(spinUntil([&] { return watchDone; }));
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0].current_status(), pm::WORKER_STATUS_RUNNING);
  auto line = c.request(QString(kStatus) + "WatchPluginStatus");
  // Without a worker list the body is empty.
  EXPECT_EQ(line.value("body").toObject(), QJsonObject());
  expectPlainCall(line, 3600);

  // The flag is still true from the first watch; without this reset the next wait would return at
  // once.
  watchDone = false;
  auto listed =
      core::connection::testing::openedForATest([&](const core::connection::StreamKey& key) {
        // The unspecified type is the enum's zero value. It must still arrive, because elements of
        // a repeated field are not dropped for being a default.
        return c.service->watchPluginStatus(key, std::vector{common::WORKER_TYPE_TTS, common::WORKER_TYPE_UNSPECIFIED});
      }).listen({}, {}, [&] { watchDone = true; });
  ASSERT_TRUE(spinUntil([&] { return watchDone; }));
  // Index 1 is the second watch; the first is entry 0 of the same path.
  EXPECT_EQ(c.request(QString(kStatus) + "WatchPluginStatus", 1).value("body").toObject(),
            json(R"({"workerType": ["WORKER_TYPE_TTS", "WORKER_TYPE_UNSPECIFIED"]})"));

  // Only the number of messages matters here, since the scripted ones are empty.
  int progress = 0;
  bool installDone = false;
  auto install = c.service
                     ->installPlugin("p1", pm::PLUGIN_DEVICE_PREFERENCE_AUTO, std::nullopt, {},
                                     common::WORKER_TYPE_ASR)
                     .listen([&](const pm::InstallPluginProgress&) { ++progress; }, {}, [&] { installDone = true; });
  ASSERT_TRUE(spinUntil([&] { return installDone; }));
  EXPECT_EQ(progress, 2);
  line = c.request(QString(kMarket) + "InstallPlugin");
  EXPECT_EQ(line.value("body").toObject(),
            json(R"({"pluginId": "p1", "autoStart": true, "workerType": "WORKER_TYPE_ASR", "devicePreference": "PLUGIN_DEVICE_PREFERENCE_AUTO"})"));
  expectPlainCall(line, 1800);

  // The second install passes a confirmation, which must reach the agent as the nested
  // gpuAcceptance object.
  pm::PluginGPUAcceptanceConfirmation confirmation;
  confirmation.set_user_id("u1");
  confirmation.set_agree_and_download(true);
  std::exception_ptr failure;
  installDone = false;
  // Progress is ignored this time. The end callback also runs after an error, so the wait below
  // works for a failing stream too.
  auto failing = c.service
                     ->installPlugin("p1", pm::PLUGIN_DEVICE_PREFERENCE_GPU_PREFERRED, confirmation, "1.2.0",
                                     common::WORKER_TYPE_ASR)
                     .listen({}, [&](std::exception_ptr e) { failure = e; }, [&] { installDone = true; });
  ASSERT_TRUE(spinUntil([&] { return installDone; }));
  EXPECT_EQ(c.request(QString(kMarket) + "InstallPlugin", 1).value("body").toObject().value("gpuAcceptance").toObject(),
            json(R"({"userId": "u1", "agreeAndDownload": true})"));
  // Rethrowing a null exception pointer is undefined behaviour, so the test must not go on without
  // a failure.
  ASSERT_TRUE(failure);
  // Another exception type would not be caught here and would fail the test, so this also checks
  // that the error was not turned into the public failure of the unary calls.
  try {
    std::rethrow_exception(failure);
  } catch (const core::services::GrpcStatusError& e) {
    // 16 is the gRPC status number of UNAUTHENTICATED.
    EXPECT_EQ(e.code(), 16);
  }
  // A stream maps nothing: no access event from the plugin-management stubs.
  EXPECT_EQ(authEvents, 0);
}

// The first two rules are used up after one request each, so the three calls get different
// replies: no plugin at all, the plugin "asr", and finally "ocr". Asked for "ocr", the gateway
// must raise a StateError for the first two and return the details only for the third.
TEST(PluginManagerGateway, DetailsCountOnlyForThePluginAskedAbout) {
  Connected c(QStringLiteral(R"("%1GetMarketPluginDetails": [
      {"response": {}, "times": 1},
      {"response": {"plugin": {"info": {"pluginId": "asr"}}}, "times": 1},
      {"response": {"plugin": {"info": {"pluginId": "ocr"}}, "readme": "r"}}])")
                  .arg(kMarket));
  const auto gateway = features::plugin_manager::makeGrpcPluginManagerGateway(*c.service);
  EXPECT_THROW(blockingWait(gateway->getMarketPluginDetails(QStringLiteral("ocr"))), core::services::StateError);
  EXPECT_THROW(blockingWait(gateway->getMarketPluginDetails(QStringLiteral("ocr"))), core::services::StateError);
  // The readme exists only in the third reply, which proves that this answer came from it.
  EXPECT_EQ(blockingWait(gateway->getMarketPluginDetails(QStringLiteral("ocr"))).readme, QStringLiteral("r"));
}

// Covers both ways the missing channel is reported: through the task for unary operations, and
// from the call itself for streams.
TEST(PluginGrpcService, WithoutAChannelEveryOperationFailsWithTheStateError) {
  // The directory does not exist and initialize() is never called, so the connector has no
  // channel.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn("/nonexistent"));
  PluginGrpcService service(connector);
  const QString expected = QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()");
  // Unary operations fail through their task, not when called.
  auto task = service.listMarketPlugins(std::nullopt, 1, 20);
  // A try block instead of EXPECT_THROW, because the message is compared too. FAIL is reached only
  // if the wait does not throw.
  try {
    blockingWait(task);
    FAIL();
  } catch (const core::services::StateError& e) {
    EXPECT_EQ(e.message(), expected);
  }
  // One operation from the control service and one from the status service; the market service was
  // tried above.
  EXPECT_THROW(blockingWait(service.stopPlugin(common::WORKER_TYPE_ASR)), core::services::StateError);
  EXPECT_THROW(blockingWait(service.listInstalledPlugins()), core::services::StateError);
  // Streaming operations throw at once.
  EXPECT_THROW(core::connection::testing::openedForATest(
                   [&](const core::connection::StreamKey& key) { return (void)service.watchPluginStatus(key); }),
               core::services::StateError);
  // The cast discards a result marked nodiscard; the throw has to come before there is any stream
  // to listen to.
  EXPECT_THROW((void)service.installPlugin("p1", pm::PLUGIN_DEVICE_PREFERENCE_AUTO, std::nullopt, {},
                                           common::WORKER_TYPE_ASR),
               core::services::StateError);
}

}  // namespace
