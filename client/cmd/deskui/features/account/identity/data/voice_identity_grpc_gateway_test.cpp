/*
 * Runs the guest and voice identity gateways against a fake node agent process, so requests and
 * answers cross a real connection. The fixture starts the agent with a fixed script, and its tests
 * compare both the mapped answers and the JSON the agent received. A further test loads the demo
 * scenario through both gateways into the page's state holder and waits for it to become ready.
 * The last one has no agent and checks how a missing channel is reported.
 */
#include "features/account/identity/data/guest_grpc_gateway.h"
#include "features/account/identity/data/voice_identity_grpc_gateway.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QThread>

namespace features::identity {
namespace {

// The same profile id and generation appear throughout kScenario; change them together.
const core::services::ProfileIdentityScope kScope{"p1", 3};

// Answers in protobuf's JSON form, keyed by full method path. 64-bit numbers such as generation
// and downloadedBytes are strings there, and enums are written by name, which is how the tests
// below can check the numbers the mappers give.
constexpr char kScenario[] = R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
  "methods": {
    "/vantrel.facade.identity.guest.ProfileGuestService/ListGuests": [{"response": {
        "authority": {"profileId": "p1", "generation": "3"},
        "guests": [{"authority": {"profileId": "p1", "generation": "3"}, "guestId": "g1", "displayName": "Ada",
                    "status": "GUEST_STATUS_ACTIVE", "revision": "2",
                    "grants": [{"grantId": "k1", "revision": "1", "routeCeiling": "GUEST_EXECUTION_ROUTE_CEILING_LOCAL_NODE",
                                "rule": {"access": {"knowledge": {"operation": "AGENT_KNOWLEDGE_OPERATION_READ",
                                                                  "knowledgeBaseId": "kb-1"}},
                                         "decision": "AGENT_PERMISSION_DECISION_ASK"}}]}]}}],
    "/vantrel.facade.identity.guest.ProfileGuestService/GetGuestCapabilityCatalog": [{"response": {
        "authority": {"profileId": "p1", "generation": "3"}, "catalogRevision": "1",
        "catalogSha256": "Y2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2M=",
        "capabilities": [{"kind": "GUEST_MANAGEABLE_CAPABILITY_KIND_WORKSPACE_FILE",
                          "allowedDecisions": ["AGENT_PERMISSION_DECISION_ASK", "AGENT_PERMISSION_DECISION_ALLOW"],
                          "routeCeiling": "GUEST_EXECUTION_ROUTE_CEILING_LOCAL_NODE", "delegable": true,
                          "availability": "GUEST_CAPABILITY_AVAILABILITY_AVAILABLE",
                          "workspaceFile": {"allowedOperations": ["AGENT_FILE_SYSTEM_OPERATION_READ"],
                                            "allowedScopes": ["AGENT_FILE_SYSTEM_SCOPE_TEMPORARY"]}}]}}],
    "/vantrel.facade.identity.guest.ProfileGuestService/PutGuestGrant": [{"response": {"success": true}}],
    "/vantrel.facade.speech.VoiceIdentityService/BeginVoiceIdentityEnrollment": [{"response": {
        "operationId": "op-1", "mediaSessionId": "s1", "mediaSessionGeneration": "7",
        "subject": "VOICE_IDENTITY_SUBJECT_KIND_GUEST", "authority": {"profileId": "p1", "generation": "3"}}}],
    "/vantrel.facade.speech.VoiceIdentityService/DownloadVoiceIdentityModel": [{"stream": [
        {"message": {"requestId": "r", "modelId": "m1", "stage": "VOICE_IDENTITY_MODEL_DOWNLOAD_STAGE_DOWNLOADING",
                     "downloadedBytes": "5", "totalBytes": "10"}},
        {"message": {"requestId": "r", "modelId": "m1", "stage": "VOICE_IDENTITY_MODEL_DOWNLOAD_STAGE_COMPLETED",
                     "downloadedBytes": "10", "totalBytes": "10"}}]}]}})";

// Gives each test its own agent process and a connector that is already initialised.
class VoiceGatewaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the connector built below must find the new agent, not an endpoint
    // remembered from an earlier test.
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    ASSERT_TRUE(agent_.start(QString::fromUtf8(kScenario)));
    connector_ = std::make_unique<core::connection::NodeAgentConnector>(
        core::connection::nodeAgentFilesIn(agent_.dataDir()));
    core::async::blockingWait(connector_->initialize());
  }
  // The body of the latest request to the method, or an empty object if none was made. A missing
  // request therefore shows up as a failed comparison and not as a crash.
  QJsonObject body(const char* method) {
    const auto sent = agent_.requests(QString::fromUtf8(method));
    return sent.empty() ? QJsonObject() : sent.back().value("body").toObject();
  }

  // Declared before the connector, and so destroyed after it: the connector goes away while its
  // agent still exists.
  core::connection::testing::FakeNodeAgentProcess agent_;
  std::unique_ptr<core::connection::NodeAgentConnector> connector_;
};

TEST_F(VoiceGatewaysTest, GuestAnswersMapAsSentAndGrantsAlwaysStayOnTheLocalNode) {
  ProfileGuestGrpcGateway gateway(*connector_);
  const auto list = core::async::blockingWait(gateway.list(kScope));
  ASSERT_EQ(list.guests.size(), 1);
  const auto& grant = list.guests[0].grants.at(0);
  EXPECT_EQ(grant.routeCeiling, GuestExecutionRouteCeiling::localNode);
  // Operations are bare numbers whose meaning depends on the resource. Reading knowledge is 2
  // here, while reading a file is 1 in the putGrant call below.
  EXPECT_EQ(grant.rule->access, AgentResourceAccess::knowledge(2, "kb-1"));
  EXPECT_EQ(grant.rule->decision, AgentPermissionDecision::ask);
  EXPECT_EQ(body("/vantrel.facade.identity.guest.ProfileGuestService/ListGuests").value("expectedProfileGeneration"),
            "3");

  const auto catalog = core::async::blockingWait(gateway.capabilityCatalog(kScope));
  ASSERT_EQ(catalog.capabilities.size(), 1);
  // The digest is compared by length: the scripted text must arrive as 32 raw bytes, not as its
  // encoded form.
  EXPECT_EQ(catalog.catalogSha256.size(), 32);
  EXPECT_EQ(catalog.capabilities[0].detail, GuestCapabilityDetail::workspaceFile);
  // AGENT_FILE_SYSTEM_SCOPE_TEMPORARY comes through as its number, 4.
  EXPECT_EQ(catalog.capabilities[0].allowedScopes, QList<int>({4}));

  // A success without its guest comes back as it came: the caller refuses it.
  const auto put = core::async::blockingWait(gateway.putGrant(AgentResourceAccess::fileSystem(1, 4),
                                                              AgentPermissionDecision::allow, 2, "grant-9", "g1",
                                                              "req-1", kScope));
  // The scripted answer holds nothing but the success flag, so the guest has to stay empty instead
  // of turning into a blank one.
  EXPECT_TRUE(put.success);
  EXPECT_FALSE(put.guest);
  // Compares the complete body. The numbers 1 and 4 come out as READ and TEMPORARY, the empty
  // configured root is left out by the JSON form, and the route ceiling is present although
  // putGrant was given none.
  EXPECT_EQ(body("/vantrel.facade.identity.guest.ProfileGuestService/PutGuestGrant"),
            QJsonObject({{"requestId", "req-1"},
                         {"expectedProfileGeneration", "3"},
                         {"guestId", "g1"},
                         {"expectedGuestRevision", "2"},
                         {"grantId", "grant-9"},
                         {"rule", QJsonObject({{"access", QJsonObject({{"fileSystem",
                                                                        QJsonObject({{"operation",
                                                                                      "AGENT_FILE_SYSTEM_OPERATION_READ"},
                                                                                     {"scope",
                                                                                      "AGENT_FILE_SYSTEM_SCOPE_TEMPORARY"}})}})},
                                               {"decision", "AGENT_PERMISSION_DECISION_ALLOW"}})},
                         {"routeCeiling", "GUEST_EXECUTION_ROUTE_CEILING_LOCAL_NODE"}}));
}

TEST_F(VoiceGatewaysTest, EnrolmentCarriesTheConsentAndTheDownloadStreamsItsEvents) {
  VoiceIdentityGrpcGateway gateway(*connector_);
  // The arguments are consent revision, guest id, media session generation, media session id and
  // request id, in that order.
  const auto operation = core::async::blockingWait(
      gateway.beginEnrollment(1, "g1", "7", "s1", "req-2", kScope, VoiceIdentitySubjectKind::guest));
  EXPECT_EQ(operation.operationId, "op-1");
  EXPECT_EQ(operation.subject, VoiceIdentitySubjectKind::guest);
  const auto begin = body("/vantrel.facade.speech.VoiceIdentityService/BeginVoiceIdentityEnrollment");
  // beginEnrollment received just the revision 1; the accepted flag is added by the gateway.
  EXPECT_EQ(begin.value("consent").toObject(),
            QJsonObject({{"revision", "1"}, {"biometricCaptureAccepted", true}}));
  EXPECT_EQ(begin.value("guestId"), "g1");

  std::vector<VoiceIdentityModelDownloadProgress> events;
  bool done = false;
  // The error handler is left empty, so a failed download would leave done false and stop at the
  // assertion after the loop. The callbacks write to locals by reference.
  auto sub = gateway.download("m1", "req-3", kScope)
                 .listen([&](const VoiceIdentityModelDownloadProgress& e) { events.push_back(e); }, {},
                         [&] { done = true; });
  // Events are delivered while this thread drains its queue, so a plain sleep would not do. The
  // 200 rounds of 10 ms give the stream at least two seconds and end early once it is done.
  for (int i = 0; i < 200 && !done; ++i) {
    core::async::drainEvents();
    QThread::msleep(10);
  }
  ASSERT_TRUE(done);
  // Asserted before the two events are indexed; a lost or repeated event stops the test here.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].downloadedBytes, 5u);
  EXPECT_EQ(events[1].stage, VoiceIdentityModelDownloadStage::completed);
}

// The demo's voice identity passes every check of the state holder over the real gateways.
TEST(VoiceDemoScenario, LoadsThroughTheGatewaysAndTheChecks) {
  // The path comes in as a macro from the build, so the test reads the demo's own file and not a
  // copy.
  QFile file(QStringLiteral(VOICE_DEMO_SCENARIO));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto scenario = QJsonDocument::fromJson(file.readAll()).object();
  // Adds what the fake agent needs to start serving. QJsonObject's insert replaces a key that is
  // already there, so the file may hold these entries as well.
  scenario.insert("machineId", "m");
  scenario.insert("health", QJsonObject({{"status", "SERVICE_STATUS_SERVING"}}));
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  core::connection::testing::FakeNodeAgentProcess agent;
  ASSERT_TRUE(agent.start(QString::fromUtf8(QJsonDocument(scenario).toJson())));
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  // Must match the authority in the demo file, as the state holder checks answers against its
  // scope.
  const core::services::ProfileIdentityScope demo{"profile-demo", 3};
  // Both gateways are replaced because the page loads voice templates and guests together. The
  // scope provider is fixed to the same scope that the page is opened with.
  core::state::ProviderContainer container(
      {voiceIdentityGatewayProvider.overrideWithValue(
           std::shared_ptr<VoiceIdentityGateway>(std::make_shared<VoiceIdentityGrpcGateway>(connector))),
       profileGuestGatewayProvider.overrideWithValue(
           std::shared_ptr<ProfileGuestGateway>(std::make_shared<ProfileGuestGrpcGateway>(connector))),
       core::services::profileIdentityScopeProvider.overrideWithValue(
           std::optional<core::services::ProfileIdentityScope>(demo))});
  auto sub = container.listen(voiceIdentityPageProvider(demo),
                              [](const VoiceIdentityPageState*, const VoiceIdentityPageState&) {});
  // Waits for the phase to leave loading, whether for ready or for a failure, for at least three
  // seconds. The assertion below then tells the two apart and prints the state's error.
  for (int i = 0; i < 300 && container.read(voiceIdentityPageProvider(demo)).phase == VoiceIdentityPhase::loading; ++i) {
    core::async::drainEvents();
    QThread::msleep(10);
  }
  const auto state = container.read(voiceIdentityPageProvider(demo));
  ASSERT_EQ(state.phase, VoiceIdentityPhase::ready) << state.error.value_or(QString()).toStdString();
  // These counts describe the demo file, so adding a guest, template or capability there means
  // changing them here.
  EXPECT_EQ(state.guests.size(), 2);
  EXPECT_EQ(state.templates.size(), 3);
  EXPECT_EQ(state.catalog->capabilities.size(), 5);
}

TEST(VoiceGatewaysWithoutChannel, FailWithTheConnectorsStateError) {
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  // Points at a directory without agent files and skips initialize, so no channel exists.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(QDir::tempPath() + "/none"));
  ProfileGuestGrpcGateway guests(connector);
  // list is a coroutine, so its failure comes out when the task is awaited.
  EXPECT_THROW(core::async::blockingWait(guests.list(kScope)), core::services::StateError);
  VoiceIdentityGrpcGateway voice(connector);
  // download throws from the call itself, so no listener and no wait are needed to see the
  // failure.
  EXPECT_THROW((void)voice.download("m1", "r", kScope), core::services::StateError);
}

}  // namespace
}  // namespace features::identity
