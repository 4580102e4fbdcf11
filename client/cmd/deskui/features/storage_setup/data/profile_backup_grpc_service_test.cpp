/*
 * Tests the reply mapping on hand-built protobuf messages, then the four calls against a fake node
 * agent that answers from a JSON script and records what it receives. The first test needs no
 * connection. The second depends on its order: the agent starts before the connector looks for it,
 * the connector is initialized before the service is used, and the recorded requests are read
 * after the calls have been made.
 */
#include "features/storage_setup/data/profile_backup_grpc_service.h"

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/services/state_error.h"
#include "vantrel/facade/storage/storage_setup.pb.h"

#include <gtest/gtest.h>

namespace features::storage_setup {
namespace {

namespace pb = vantrel::facade::storage;
using core::connection::testing::FakeNodeAgentProcess;
using core::connection::testing::LogCapture;

TEST(ProfileBackupModels, OutcomesSummariesAndTasks) {
  EXPECT_EQ(mapProfileBackupOutcome(pb::PROFILE_BACKUP_OUTCOME_DIFFERENT_DEVICE), ProfileBackupOutcome::differentDevice);
  EXPECT_EQ(mapProfileBackupOutcome(pb::PROFILE_BACKUP_OUTCOME_INTERNAL_ERROR), ProfileBackupOutcome::internalError);
  // 12 lies above internalError and so exercises the upper bound of the range check.
  EXPECT_EQ(mapProfileBackupOutcome(12), ProfileBackupOutcome::unspecified);
  // Covers two steps at once: 99 becomes unspecified, and unspecified shares the internal error's
  // key.
  EXPECT_EQ(ProfileBackupOutcomeX::i18nKey(mapProfileBackupOutcome(99)), "settings.scope.backup.outcome.internal_error");
  EXPECT_EQ(ProfileBackupOutcomeX::i18nKey(ProfileBackupOutcome::runtimeBusy), "settings.scope.backup.outcome.runtime_busy");

  pb::InspectProfileBackupResponse refused;
  refused.set_outcome(pb::PROFILE_BACKUP_OUTCOME_DIFFERENT_DEVICE);
  // Calling mutable_manifest also marks the manifest as present. The pointer refers into refused,
  // so the later edits through it change the same message, which is then mapped again.
  auto* manifest = refused.mutable_manifest();
  manifest->set_source_app_version("2.1.0");
  manifest->set_total_bytes(4096);
  manifest->add_files()->set_relative_path("a.db");
  manifest->add_files()->set_relative_path("b.db");
  manifest->set_requires_index_rebuild(true);
  // The refusal keeps the summary; a creation time of 0 is no time.
  const auto inspection = profileBackupInspectionFromResponse(refused);
  EXPECT_EQ(inspection.outcome, ProfileBackupOutcome::differentDevice);
  // The credentials flag has not been set yet, hence the final false; 2 is the number of files
  // added above.
  EXPECT_EQ(inspection.summary, (ProfileBackupManifestSummary{"2.1.0", std::nullopt, 4096, 2, true, false}));
  manifest->set_includes_credentials_and_private_keys(true);
  EXPECT_TRUE(profileBackupInspectionFromResponse(refused).summary->includesCredentialsAndPrivateKeys);
  manifest->set_created_at_unix(1700000000);
  // The expected value goes through the same local-time conversion, so the check holds in any time
  // zone.
  EXPECT_EQ(profileBackupInspectionFromResponse(refused).summary->createdAt,
            QDateTime::fromSecsSinceEpoch(1700000000).toLocalTime());
  EXPECT_EQ(profileBackupInspectionFromResponse(pb::InspectProfileBackupResponse()).summary, std::nullopt);

  // Completion needs both the success flag and the status "completed"; the next two lines take
  // away one of them in turn.
  EXPECT_TRUE((StorageMaintenanceTask{true, "completed"}).completed());
  EXPECT_FALSE((StorageMaintenanceTask{false, "completed"}).completed());
  EXPECT_FALSE((StorageMaintenanceTask{true, "running"}).completed());
}

TEST(ProfileBackupGrpcService, CallsTheirMethodsAndFailsWithTheRequestException) {
  // The reset is a static call, so it acts on state outside any single connector and has to come
  // before this test's own is set up.
  core::connection::NodeAgentConnector::resetEndpointForTesting();
  FakeNodeAgentProcess agent;
  // The keys must equal the method paths in the service's constants. Restore is scripted to fail
  // with UNAVAILABLE, and inspect has no entry at all, which the failure checks below rely on.
  ASSERT_TRUE(agent.start(QStringLiteral(R"({"machineId": "m", "health": {"status": "SERVICE_STATUS_SERVING"},
      "methods": {
        "/vantrel.facade.storage.StorageSetupService/CreateProfileBackup": [{"response": {
            "outcome": "PROFILE_BACKUP_OUTCOME_ACCEPTED", "taskId": "t1", "backupPath": "/b/x"}}],
        "/vantrel.facade.storage.StorageSetupService/GetStorageTaskStatus": [{"response": {
            "success": true, "taskId": "t1", "status": "completed"}}],
        "/vantrel.facade.storage.StorageSetupService/RestoreProfileBackup": [{"error": {"code": "UNAVAILABLE"}}]}})")));
  // The connector is pointed at files in the agent's data directory, so the agent must already be
  // running.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(agent.dataDir()));
  core::async::blockingWait(connector.initialize());
  StorageSetupGrpcService service(connector);

  const auto submitted = core::async::blockingWait(
      ProfileBackupGrpcServiceX::createProfileBackup(service, "/b", "3f1c2a9e-0000-4000-8000-000000000001"));
  EXPECT_EQ(submitted, (ProfileBackupSubmission{ProfileBackupOutcome::accepted, "t1"}));
  const auto task = core::async::blockingWait(ProfileBackupGrpcServiceX::getStorageMaintenanceTask(service, "t1"));
  EXPECT_TRUE(task.completed());

  // Capturing starts right before the failing call, and the count of 1 shows that a failure is
  // logged once.
  LogCapture log;
  EXPECT_THROW(core::async::blockingWait(ProfileBackupGrpcServiceX::restoreProfileBackup(service, "/b/x", "r1")),
               ProfileBackupRequestException);
  EXPECT_EQ(log.containing(QStringLiteral("[ProfileBackupGrpc] - restoreProfileBackup 失败: code=UNAVAILABLE")).size(), 1);
  // Fails for want of a scripted answer, but the request is still recorded and its deadline is
  // checked below.
  EXPECT_THROW(core::async::blockingWait(ProfileBackupGrpcServiceX::inspectProfileBackup(service, "/b/x")),
               ProfileBackupRequestException);

  const QString service_ = QStringLiteral("/vantrel.facade.storage.StorageSetupService/");
  const auto creates = agent.requests(service_ + "CreateProfileBackup");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].value("body").toObject().value("destinationDirectory").toString(), "/b");
  EXPECT_EQ(creates[0].value("body").toObject().value("requestId").toString(), "3f1c2a9e-0000-4000-8000-000000000001");
  // Leaves 200 ms of slack over the 10 s deadline.
  EXPECT_LE(creates[0].value("deadlineMs").toInt(), 10200);
  const auto inspects = agent.requests(service_ + "InspectProfileBackup");
  ASSERT_EQ(inspects.size(), 1u);
  // Far above the 10 s of the other submissions, so a mixed-up constant would fail here; up to 10
  // s of the 600 s may have elapsed.
  EXPECT_GT(inspects[0].value("deadlineMs").toInt(), 590000);

  // A missing channel is not a request failure.
  core::connection::NodeAgentConnector offline(core::connection::nodeAgentFilesIn("/nonexistent"));
  // This connector was not initialized, so the error arises before there is a result to check and
  // failure() is not involved.
  StorageSetupGrpcService unconnected(offline);
  EXPECT_THROW(core::async::blockingWait(ProfileBackupGrpcServiceX::getStorageMaintenanceTask(unconnected, "t1")),
               core::services::StateError);
}

}  // namespace
}  // namespace features::storage_setup
