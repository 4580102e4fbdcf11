#include "core/telemetry/telemetry_transport.h"

#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/grpc_access_events.h"
#include "core/connection/node_agent_connector.h"
#include "core/persistence/preferences_store.h"
#include "core/services/state_error.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace core::telemetry {
namespace {

using connection::testing::FakeNodeAgentProcess;
using connection::testing::LogCapture;
using connection::testing::spinUntil;

QString scenarioWith(const QString& rules) {
  return QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
                            "methods": {"%1": [%2]}})")
      .arg(QString::fromLatin1(kSubmitTelemetryBatchPath), rules);
}

const QString kAccepted = QStringLiteral(
    R"({"response": {"schemaVersion": 1, "disposition": "TELEMETRY_BATCH_DISPOSITION_ACCEPTED", "acceptedCount": 100}})");

struct Connected {
  explicit Connected(const QString& scenario) {
    connection::NodeAgentConnector::resetEndpointForTesting();
    EXPECT_TRUE(agent.start(scenario));
    connector = std::make_unique<connection::NodeAgentConnector>(connection::nodeAgentFilesIn(agent.dataDir()));
    async::blockingWait(connector->initialize());
  }
  FakeNodeAgentProcess agent;
  std::unique_ptr<connection::NodeAgentConnector> connector;
};

pb::SubmitTelemetryBatchRequest batchOfOne() {
  pb::SubmitTelemetryBatchRequest request;
  request.set_schema_version(1);
  request.set_installation_id_sha256(std::string(32, '\x01'));
  auto* event = request.add_events();
  event->set_event_id(std::string(16, '\x02'));
  event->set_event_type(pb::TELEMETRY_EVENT_TYPE_PAGE_VIEWED);
  event->set_route_id(pb::TELEMETRY_ROUTE_ID_HOME);
  return request;
}

TEST(NodeAgentTelemetryTransport, SubmitsWithATwentySecondDeadlineAndMapsEachFailure) {
  Connected c(scenarioWith(kAccepted.chopped(1) + QStringLiteral(R"(, "times": 1},
      {"times": 1, "error": {"code": "UNAVAILABLE"}},
      {"times": 1, "error": {"code": "FAILED_PRECONDITION"}},
      {"times": 1, "error": {"code": "INTERNAL", "message": "inner detail"}},
      {"error": {"code": "UNAUTHENTICATED"}})")));
  NodeAgentTelemetryTransport transport(*c.connector);

  const auto response = async::blockingWait(transport.submit(batchOfOne()));
  EXPECT_EQ(response.disposition(), pb::TELEMETRY_BATCH_DISPOSITION_ACCEPTED);
  EXPECT_EQ(response.accepted_count(), 100u);
  const auto sent = c.agent.requests(QString::fromLatin1(kSubmitTelemetryBatchPath));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0].value("deadlineMs").toDouble(), 20000, 1000);
  const auto body = sent[0].value("body").toObject();
  EXPECT_EQ(body.value("schemaVersion").toInt(), 1);
  EXPECT_EQ(body.value("events").toArray().at(0).toObject().value("routeId").toString(), "TELEMETRY_ROUTE_ID_HOME");

  enum class Expect { notReady, publicFailure };
  struct Case {
    const char* code;
    Expect expect;
  };
  const Case cases[] = {{"UNAVAILABLE", Expect::notReady},
                        {"FAILED_PRECONDITION", Expect::notReady},
                        {"INTERNAL", Expect::publicFailure},
                        {"UNAUTHENTICATED", Expect::publicFailure}};
  (void)connection::GrpcAuthRequiredEvents::takePending();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    LogCapture log;
    const auto call = [&] { async::blockingWait(transport.submit(batchOfOne())); };
    if (k.expect == Expect::notReady) {
      try {
        call();
        ADD_FAILURE() << "no failure";
      } catch (const TelemetryTransportException& e) {
        EXPECT_STREQ(e.what(), "node_agent_not_ready");
      }
      EXPECT_TRUE(log.containing(QStringLiteral("gRPC 调用失败")).isEmpty()) << "not through the service base";
    } else {
      EXPECT_THROW(call(), services::GrpcPublicFailure);
      EXPECT_EQ(log.containing(QStringLiteral("gRPC 调用失败 [NodeAgentTelemetryTransport] transportCode=") +
                               QString::fromLatin1(k.code))
                    .size(),
                1);
    }
  }
  EXPECT_TRUE(connection::GrpcAuthRequiredEvents::takePending().has_value()) << "access events are raised";
}

TEST(NodeAgentTelemetryTransport, WithoutAChannelPassesTheConnectorsErrorOn) {
  connection::NodeAgentConnector connector(connection::nodeAgentFilesIn("/nonexistent"));
  NodeAgentTelemetryTransport transport(connector);
  try {
    async::blockingWait(transport.submit(batchOfOne()));
    FAIL() << "no failure";
  } catch (const services::StateError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(connection::kNodeAgentNotInitialized));
  }
}

// The whole way: a file-backed reporter, the routing transport and the fake node agent.
TEST(RoutingTelemetryTransport, ReporterDeliversThroughTheAttachedConnectorAndKeepsEventsWhileNotReady) {
  Connected c(scenarioWith(kAccepted.chopped(1) + QStringLiteral(R"(, "times": 1},
      {"error": {"code": "UNAVAILABLE"}})")));
  QTemporaryDir dir;
  persistence::PreferencesStore store(dir.filePath("preferences.json"));
  auto routing = std::make_shared<RoutingTelemetryTransport>();
  TelemetryReporter reporter(store, routing);
  const auto persisted = [&] {
    return persistence::PreferencesStore(dir.filePath("preferences.json"))
        .getStringList("telemetry.events.v1")
        .value_or(QStringList{"missing"})
        .size();
  };

  {
    LogCapture log;
    (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_HOME);
    async::blockingWait(reporter.flush());
    EXPECT_EQ(log.containing(QStringLiteral("匿名使用统计暂未发送，将保留有界队列重试")).size(), 1)
        << "the process-wide connector was never initialised";
    EXPECT_EQ(reporter.queuedCount(), 1);
  }

  routing->attach(*c.connector);
  // What the connection coming up tells the process-wide reporter (attachTelemetryConnector): the
  // batch that found no connector waits for no retry.
  reporter.nodeAgentReturned();
  for (int i = 0; i < 9; ++i) {
    (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_SETTINGS);
  }
  ASSERT_TRUE(spinUntil([&] { return reporter.queuedCount() == 0 && persisted() == 0; }))
      << "the tenth event flushes at once and the acknowledged queue is written";
  const auto sent = c.agent.requests(QString::fromLatin1(kSubmitTelemetryBatchPath));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("body").toObject().value("events").toArray().size(), 10);

  LogCapture log;
  (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_LLM);
  async::blockingWait(reporter.flush());
  EXPECT_EQ(log.containing(QStringLiteral("匿名使用统计等待本地服务就绪，已保留有界队列")).size(), 1);
  EXPECT_EQ(reporter.queuedCount(), 1);
  EXPECT_TRUE(reporter.flushScheduled()) << "retried in 15 s";
  EXPECT_TRUE(spinUntil([&] { return persisted() == 1; }));
}

// A node agent without a telemetry proxy gets one batch: nothing more goes to it, however many
// events are recorded, until it returns.
TEST(RoutingTelemetryTransport, ANodeAgentThatAnswersUnimplementedGetsOneBatch) {
  Connected c(scenarioWith(QStringLiteral(R"({"error": {"code": "UNIMPLEMENTED"}})")));
  persistence::PreferencesStore store;
  TelemetryReporter reporter(store, std::make_shared<NodeAgentTelemetryTransport>(*c.connector));
  (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_HOME);
  async::blockingWait(reporter.flush());
  EXPECT_TRUE(reporter.halted());
  for (int i = 0; i < 2 * TelemetryReporter::kFlushThreshold; ++i) {
    (void)reporter.visitRoute(pb::TELEMETRY_ROUTE_ID_SETTINGS);
  }
  async::blockingWait(reporter.flush());
  EXPECT_FALSE(reporter.flushScheduled());
  EXPECT_EQ(c.agent.requests(QString::fromLatin1(kSubmitTelemetryBatchPath)).size(), 1u);
  EXPECT_EQ(reporter.queuedCount(), 1 + 2 * TelemetryReporter::kFlushThreshold) << "the queue keeps them";
}

TEST(TelemetryReporter, RouteVisitRecorderFeedsTheProcessWideReporter) {
  async::FakeClock clock;
  async::ScopedClockOverride use(clock);
  auto& reporter = TelemetryReporter::instance();
  EXPECT_EQ(&reporter, &TelemetryReporter::instance());
  const int before = reporter.queuedCount();
  async::blockingWait(visitRoute(pb::TELEMETRY_ROUTE_ID_TRANSLATION));
  EXPECT_EQ(reporter.queuedCount(), before + 1);
  EXPECT_EQ(persistence::PreferencesStore::shared().getStringList("telemetry.events.v1")->size(), before + 1);
}

}  // namespace
}  // namespace core::telemetry
