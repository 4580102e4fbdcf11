/*
 * Runs directory watching against a scripted node agent and checks both the dialog state and the
 * requests that reached the agent. The fixture tests first start the agent from JSON rules, then
 * build the service on its connector and let DirectorySyncState drive it. A separate table test
 * covers which sync modes a detection offers.
 */
#include "features/knowledge/bases/data/kb_directory_watch_grpc_service.h"

#include "core/services/public_failure.h"
#include "features/knowledge/bases/testing/knowledge_agent_fixture.h"

namespace features::knowledge_base {
namespace {

using testing::respond;
using testing::respondWhen;
using M = DirectorySyncMode;
using C = WatchCapability;

const QString kWatch = QStringLiteral("/vantrel.facade.knowledge.KnowledgeDirectoryWatchService/");

// The lists are compared in order, so the order of the modes is part of the rule. Manual is
// offered even without capabilities and comes last, localEventsOnly comes with nativeEvents, and
// hybrid needs both kinds of events. The last case names providerEvents first yet expects
// nativeEvents first, so the result does not follow the order of the capabilities.
TEST(DirectorySyncModes, OfferedByCapabilities) {
  const std::pair<QList<C>, QList<M>> cases[] = {
      {{}, {M::manual}},
      {{C::manualReconciliation}, {M::manual}},
      {{C::nativeEvents}, {M::nativeEvents, M::localEventsOnly, M::manual}},
      {{C::providerEvents}, {M::providerEvents, M::manual}},
      {{C::providerEvents, C::nativeEvents},
       {M::nativeEvents, M::providerEvents, M::localEventsOnly, M::hybrid, M::manual}},
  };
  for (const auto& [capabilities, modes] : cases) {
    EXPECT_EQ(offeredSyncModes(DirectoryStorageDetection{.capabilities = capabilities}), modes);
  }
}

class DirectoryWatchTest : public testing::KnowledgeAgentFixture {};

// Builds a watch in protobuf's JSON form, where a 64-bit version is a string and enum values go by
// their full wire names.
QJsonObject watch(const QString& id) {
  return QJsonObject{{"watchId", id}, {"knowledgeBaseId", "kb"}, {"directoryPath", "/docs"}, {"version", "3"},
                     {"health", "DIRECTORY_SYNC_HEALTH_DEGRADED"},
                     {"failureReason", "DIRECTORY_SYNC_FAILURE_REASON_MOUNT_DISCONNECTED"}};
}

// A node agent whose pages cycle back to one already read ends the list with the pager's refusal,
// after a bounded number of calls; the dialog says so and keeps no half-read list.
TEST_F(DirectoryWatchTest, PagesThatCycleEndTheListWithTheRefusal) {
  // The first request has no token and gets the unconditional answer, w-1 with p1. Then p1 gives
  // w-2 with p2, and p2 gives w-3 with p1 again, which has been read already, so the pager stops
  // after three calls.
  startAgent(QJsonObject{
      {kWatch + "ListDirectoryWatches",
       QJsonArray{respondWhen({{"pageToken", "p1"}}, {{"success", true}, {"watches", QJsonArray{watch("w-2")}},
                                                      {"nextPageToken", "p2"}}),
                  respondWhen({{"pageToken", "p2"}}, {{"success", true}, {"watches", QJsonArray{watch("w-3")}},
                                                      {"nextPageToken", "p1"}}),
                  respond({{"success", true}, {"watches", QJsonArray{watch("w-1")}}, {"nextPageToken", "p1"}})}},
  });
  auto service = std::make_shared<KBDirectoryWatchGrpcService>(*connector);
  DirectorySyncState state("kb", service);
  core::async::blockingWait(state.load());
  ASSERT_TRUE(state.errorText);
  EXPECT_TRUE(state.errorText->contains(QStringLiteral("重复返回"))) << state.errorText->toStdString();
  EXPECT_TRUE(state.watches.isEmpty());
  EXPECT_FALSE(state.busy);
  EXPECT_EQ(bodies(kWatch + "ListDirectoryWatches").size(), 3);
}

TEST_F(DirectoryWatchTest, DialogStateLoadsSavesAndKeepsWhatFailed) {
  // The first put rule serves one call only and reports success without a watch, so the first save
  // fails and the second one reaches the rule that returns w-3.
  startAgent(QJsonObject{
      {kWatch + "ListDirectoryWatches",
       QJsonArray{respondWhen({{"pageToken", "p2"}}, {{"success", true}, {"watches", QJsonArray{watch("w-2")}}}),
                  respond({{"success", true}, {"watches", QJsonArray{watch("w-1")}}, {"nextPageToken", "p2"}})}},
      {kWatch + "PutDirectoryWatch",
       QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}}}},
                  respond({{"success", true}, {"watch", watch("w-3")}})}},
      {kWatch + "DeleteDirectoryWatch", QJsonArray{respond({{"success", true}})}},
  });
  auto service = std::make_shared<KBDirectoryWatchGrpcService>(*connector);
  DirectorySyncState state("kb", service);
  int redraws = 0;
  state.onChanged = [&] { ++redraws; };

  core::async::blockingWait(state.load());
  ASSERT_EQ(state.watches.size(), 2);  // every page
  EXPECT_EQ(state.watches[0].health, DirectorySyncHealth::degraded);
  EXPECT_EQ(state.watches[0].failureReason, DirectorySyncFailureReason::mountDisconnected);
  EXPECT_EQ(state.watches[0].version, 3U);
  EXPECT_FALSE(state.busy);
  // This is a lower bound, so load may announce more changes without failing the test.
  EXPECT_GE(redraws, 2);

  // A blank path sends nothing.
  state.path = "   ";
  core::async::blockingWait(state.save());
  EXPECT_TRUE(bodies(kWatch + "PutDirectoryWatch").isEmpty());

  // A successful answer without the watch is a failure: path and detection stay.
  state.path = " /docs ";
  state.detection = DirectoryStorageDetection{.capabilities = {C::nativeEvents}};
  state.mode = M::nativeEvents;
  EXPECT_TRUE(state.canSave());
  core::async::blockingWait(state.save());
  ASSERT_TRUE(state.errorText);
  // The typed text stays as it was, spaces included, while the request below carries the trimmed
  // "/docs".
  EXPECT_EQ(state.path, " /docs ");
  EXPECT_TRUE(state.detection);
  EXPECT_FALSE(state.busy);

  // The same fields are sent again. This time the watch comes back, which clears the error, the
  // path and the detection and leaves nothing to save.
  core::async::blockingWait(state.save());
  EXPECT_FALSE(state.errorText);
  EXPECT_TRUE(state.path.isEmpty());
  EXPECT_FALSE(state.detection);
  EXPECT_FALSE(state.canSave());

  // Two bodies for three saves, because the blank path was stopped before any call.
  const auto puts = bodies(kWatch + "PutDirectoryWatch");
  ASSERT_EQ(puts.size(), 2);
  const auto first = puts[0].toObject();
  EXPECT_EQ(first.value("directoryPath").toString(), "/docs");
  EXPECT_EQ(first.value("syncMode").toString(), "DIRECTORY_SYNC_MODE_NATIVE_EVENTS");
  // put has no parameter for this flag, for a watch id or for the policy, so the service decides
  // on its own what the request says about them.
  EXPECT_TRUE(first.value("userOverrodeDetection").toBool());
  EXPECT_FALSE(first.contains("watchId"));
  EXPECT_EQ(first.value("policy").toObject(), (QJsonObject{{"maximumFileBytes", "536870912"},
                                                         {"maximumDirectoryDepth", 32},
                                                         {"maximumPendingEvents", 2048},
                                                         {"writeStabilityMilliseconds", 750}}));
  // A second attempt is a new request with its own id, even though the user's input is unchanged.
  EXPECT_NE(first.value("requestId").toString(), puts[1].toObject().value("requestId").toString());

  // remove takes only the id and the version, so the confirmation checked below is added by the
  // service.
  core::async::blockingWait(service->remove("w-1", 3));
  const auto removed = bodies(kWatch + "DeleteDirectoryWatch").at(0).toObject();
  EXPECT_TRUE(removed.value("confirmed").toBool());
  EXPECT_EQ(removed.value("expectedVersion").toString(), "3");
}

}  // namespace
}  // namespace features::knowledge_base
