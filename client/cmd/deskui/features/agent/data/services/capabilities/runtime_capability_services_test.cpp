#include "features/agent/data/services/capabilities/runtime_capability_services.h"

#include "core/services/public_failure.h"
#include "features/agent/data/services/capabilities/capability_test_support.h"
#include "protocol/llm/request_id_table.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::failureOf;

QString connectorMethod(const char* name) { return testing::capabilityMethod("ConnectorBrowserService", name); }
QString hookMethod(const char* name) { return testing::capabilityMethod("LifecycleHookService", name); }
QString remoteMethod(const char* name) { return testing::capabilityMethod("RemoteControlService", name); }

constexpr char kNotInitialised[] = "NodeAgentConnector 未初始化，请先调用 initialize()";

TEST(RequestIds, TheOldestOfTheLast1024IsForgotten) {
  int next = 0;
  protocol::llm::RequestIdTable ids(1024, [&next] { return QString::number(++next); });
  for (int i = 0; i < 1024; ++i) (void)ids.idFor(QStringLiteral("dev-%1").arg(i));
  EXPECT_EQ(ids.idFor(QStringLiteral("dev-5")), "6");  // known: kept, nothing forgotten
  EXPECT_EQ(ids.size(), 1024);
  EXPECT_EQ(ids.idFor(QStringLiteral("dev-new")), "1025");
  EXPECT_FALSE(ids.contains(QStringLiteral("dev-0")));
  EXPECT_TRUE(ids.contains(QStringLiteral("dev-1")));
  EXPECT_EQ(ids.idFor(QStringLiteral("dev-0")), "1026");
}

TEST(ConnectorGateway, CapabilitiesAndRepeatedActionRequests) {
  int next = 0;
  testing::GatewayOnFakeAgent f(
      {{connectorMethod("ListConnectorCapabilities"),
        R"([{"response": {"success": true, "permissionProfileRevision": "7", "capabilities": [
             {"integrationId": "mail-1", "kind": "AGENT_INTEGRATION_KIND_EMAIL", "state": 1, "accountRevision": "3",
              "operations": [{"operation": 1, "decision": 3, "requiresPerActionApproval": true}],
              "resourceScopes": [{"resourceId": "inbox"}], "browserOrigins": [{"origin": "https://mail.example"}]}]}}])"},
       {connectorMethod("ListConnectorActions"), R"([{"response": {"success": true, "totalCount": 140, "records": [{}]}}])"},
       {connectorMethod("StartConnectorAction"),
        R"([{"response": {"success": true, "action": {"actionId": "a1", "actionSha256": "AAEC"}}}])"},
       {connectorMethod("CancelConnectorAction"), R"([{"response": {"success": false}}])"}});
  ConnectorGrpcService g(*f.connector, [&next] { return QStringLiteral("req-%1").arg(++next); });
  PermissionProfileRef profile{GoalPermissionProfileKind::configured, QStringLiteral("team")};
  const auto capabilities = core::async::blockingWait(g.listCapabilities(profile));
  profile.profileId = QStringLiteral("changed-later");
  EXPECT_EQ(capabilities.permissionProfileRevision, 7);
  ASSERT_EQ(capabilities.accounts.size(), 1);
  const auto& account = capabilities.accounts[0];
  EXPECT_EQ(account.kind, 2);
  EXPECT_EQ(account.title(), "mail-1");
  EXPECT_EQ(account.operations.at(0), (ConnectorOperationCapability{1, 3, true}));
  EXPECT_EQ(account.resourceScopes.at(0).title(), "inbox");
  EXPECT_EQ(account.browserOrigins, QStringList{"https://mail.example"});
  EXPECT_EQ(f.bodies(connectorMethod("ListConnectorCapabilities")).at(0).value("permissionProfile").toObject()
                .value("configuredProfileId").toString(),
            "team");
  EXPECT_NEAR(f.deadlineSeconds(connectorMethod("ListConnectorCapabilities")), 15.0, 1.0);

  const auto page = core::async::blockingWait(g.listActions("run-1"));
  EXPECT_EQ(page.totalCount, 140);
  EXPECT_EQ(f.bodies(connectorMethod("ListConnectorActions")).at(0).value("pageSize").toInt(), 100);

  const ConnectorActionRef action{"a1", QByteArray::fromHex("000102")};
  EXPECT_EQ(core::async::blockingWait(g.startAction(action, "appr")), action);
  (void)core::async::blockingWait(g.startAction(action, "appr"));
  EXPECT_THROW(core::async::blockingWait(g.cancelAction(action)), core::services::CommonPublicFailure);
  EXPECT_THROW(core::async::blockingWait(g.cancelAction(action)), core::services::CommonPublicFailure);
  const auto starts = f.bodies(connectorMethod("StartConnectorAction"));
  const auto cancels = f.bodies(connectorMethod("CancelConnectorAction"));
  EXPECT_EQ(starts.at(0).value("requestId").toString(), "req-1");
  EXPECT_EQ(starts.at(1).value("requestId").toString(), "req-1");
  EXPECT_EQ(starts.at(0).value("expectedActionSha256").toString(), "AAEC");
  EXPECT_EQ(starts.at(0).value("approvalId").toString(), "appr");
  EXPECT_EQ(cancels.at(0).value("requestId").toString(), "req-2");
  EXPECT_EQ(cancels.at(1).value("requestId").toString(), "req-2");
  EXPECT_NEAR(f.deadlineSeconds(connectorMethod("StartConnectorAction")), 30.0, 1.0);

  testing::CapabilityOffline<ConnectorGrpcService> offline;
  EXPECT_EQ(failureOf(offline.capability->startAction(action, "appr")), kNotInitialised);
  EXPECT_EQ(failureOf(offline.capability->listCapabilities(profile)), kNotInitialised);
}

TEST(LifecycleHookGateway, PreviewSealsAndSaveSendsTheSealUnchanged) {
  testing::CapabilityOnFakeAgent<LifecycleHookGrpcService> f(
      {{hookMethod("ListLifecycleHookHandlers"),
        R"([{"response": {"success": true, "handlers": [{"handlerId": "audit-log", "supportedEventKinds": [1, 30]}]}}])"},
       {hookMethod("ListLifecycleHookAudits"),
        R"([{"response": {"success": true, "hasMore": true, "records": [{"config": {"hookId": "h1"},
             "result": {"invocationId": "inv-1", "eventKind": 30, "status": 9, "durationMs": "41"}}]}}])"},
       {hookMethod("PreviewLifecycleHookConfig"),
        R"([{"match": {"request": {"draft": {"hookId": "sealed"}}}, "response": {"success": true, "preview": {
             "sealedConfig": {"hookId": "sealed", "handlerId": "audit-log", "enabled": true, "eventKinds": [30, 77],
                              "revision": "4", "definitionSha256": "AAEC"},
             "handler": {"handlerId": "audit-log"}, "permissionEvaluations": [{}, {}], "executableWithoutEscalation": false}}},
            {"response": {"success": true}}])"},
       {hookMethod("SaveLifecycleHookConfig"), R"([{"response": {"success": true}}])"}});
  auto& g = *f.capability;
  EXPECT_EQ(core::async::blockingWait(g.listHandlers()).at(0).supportedEventKinds, (QList<int>{1, 30}));
  const auto audits = core::async::blockingWait(g.listAudits());
  EXPECT_TRUE(audits.hasMore);
  EXPECT_EQ(audits.records.at(0), (LifecycleHookAuditRecord{"h1", "inv-1", 30, 9, 41}));
  const auto auditsBody = f.bodies(hookMethod("ListLifecycleHookAudits")).at(0);
  EXPECT_EQ(auditsBody.value("pageSize").toInt(), 50);
  EXPECT_FALSE(auditsBody.contains("hookId"));

  LifecycleHookConfigDraft draft;
  draft.hookId = QStringLiteral("  sealed ");
  draft.handlerId = QStringLiteral("audit-log");
  draft.eventKinds = {30};
  draft.failurePolicy = kHookFailurePolicyFailRun;
  const auto preview = core::async::blockingWait(g.preview(draft));
  EXPECT_EQ(preview.sealedConfig.eventKinds, (QList<int>{30, 77}));
  EXPECT_EQ(preview.permissionEvaluations.size(), 2);
  EXPECT_FALSE(preview.executableWithoutEscalation);
  const auto draftBody = f.bodies(hookMethod("PreviewLifecycleHookConfig")).at(0).value("draft").toObject();
  EXPECT_EQ(draftBody.value("hookId").toString(), "sealed");
  EXPECT_EQ(draftBody.value("failurePolicy").toString(), "LIFECYCLE_HOOK_FAILURE_POLICY_FAIL_RUN");
  EXPECT_EQ(draftBody.value("permissionProfile").toObject().value("builtIn").toString(),
            "AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD");
  EXPECT_EQ(draftBody.value("timeoutMs").toInt(), 1000);
  EXPECT_FALSE(draftBody.contains("expectedRevision"));

  // A save answered without the stored configuration is a failure, yet its request carried the
  // seal exactly, the unknown event kind included.
  EXPECT_THROW(core::async::blockingWait(g.save("hook-save-1", preview.sealedConfig)), core::services::CommonPublicFailure);
  const auto saved = f.bodies(hookMethod("SaveLifecycleHookConfig")).at(0);
  EXPECT_EQ(saved.value("requestId").toString(), "hook-save-1");
  const auto sealed = saved.value("sealedConfig").toObject();
  EXPECT_EQ(sealed.value("eventKinds").toArray().at(1).toInt(), 77);
  EXPECT_EQ(sealed.value("revision").toString(), "4");
  EXPECT_EQ(sealed.value("definitionSha256").toString(), "AAEC");

  draft.hookId = QStringLiteral("other");
  EXPECT_THROW(core::async::blockingWait(g.preview(draft)), core::services::CommonPublicFailure);
  testing::CapabilityOffline<LifecycleHookGrpcService> offline;
  EXPECT_EQ(failureOf(offline.capability->listConfigs()), "gRPC service unavailable");
}

TEST(RemoteControlGateway, DevicesPairingAndRepeatedRevokes) {
  int next = 0;
  testing::GatewayOnFakeAgent f(
      {{remoteMethod("ListRemoteDevices"),
        R"([{"response": {"success": true, "devices": [{"deviceId": "d1", "state": 2, "latestSessionState": 1,
             "descriptor": {"displayLabel": " Pixel ", "platform": 1}, "lastSeenAt": "2026-02-01T08:00:00Z"},
             {"deviceId": "d2"}]}}])"},
       {remoteMethod("CreateRemotePairing"),
        R"([{"response": {"success": true, "pairing": {"pairingId": "pair-1", "pairingCode": "ABCDEFGH23",
             "expiresAt": "2026-02-01T08:10:00Z"}}}])"},
       {remoteMethod("RevokeRemoteDevice"), R"([{"error": {"code": "DEADLINE_EXCEEDED", "message": "slow"}}])"}});
  RemoteControlGrpcService g(*f.connector, [&next] { return QStringLiteral("rev-%1").arg(++next); });
  const auto devices = core::async::blockingWait(g.listDevices());
  ASSERT_EQ(devices.size(), 2);
  EXPECT_EQ(devices[0].label(), "Pixel");
  EXPECT_TRUE(devices[0].isRevoked());
  EXPECT_TRUE(devices[0].lastSeenAt.has_value());
  EXPECT_FALSE(devices[1].hasDescriptor);
  EXPECT_FALSE(devices[1].lastSeenAt.has_value());
  EXPECT_TRUE(f.bodies(remoteMethod("ListRemoteDevices")).at(0).value("includeRevoked").toBool());
  EXPECT_NEAR(f.deadlineSeconds(remoteMethod("ListRemoteDevices")), 15.0, 1.0);

  const auto draft = g.createDraft("p", "t", "r");
  EXPECT_EQ(draft.requestId.size(), 36);
  const auto challenge = core::async::blockingWait(g.createPairing(draft));
  EXPECT_EQ(challenge.pairingId, "pair-1");
  const auto sent = f.bodies(remoteMethod("CreateRemotePairing")).at(0);
  EXPECT_EQ(sent.value("pairingCode").toString(), draft.pairingCode);
  EXPECT_EQ(sent.value("requestId").toString(), draft.requestId);
  EXPECT_FALSE(sent.contains("lifetimeSeconds"));

  EXPECT_THROW(core::async::blockingWait(g.revokeDevice("d1")), core::services::GrpcPublicFailure);
  EXPECT_THROW(core::async::blockingWait(g.revokeDevice("d1")), core::services::GrpcPublicFailure);
  EXPECT_THROW(core::async::blockingWait(g.revokeDevice("d2")), core::services::GrpcPublicFailure);
  const auto revokes = f.bodies(remoteMethod("RevokeRemoteDevice"));
  EXPECT_EQ(revokes.at(0).value("requestId").toString(), "rev-1");
  EXPECT_EQ(revokes.at(1).value("requestId").toString(), "rev-1");
  EXPECT_EQ(revokes.at(2).value("requestId").toString(), "rev-2");
}

TEST(RemoteControlGateway, PairingCodesAreTenBase32Characters) {
  testing::CapabilityOffline<RemoteControlGrpcService> f;
  const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
  QSet<QString> codes;
  QHash<QChar, int> seen;
  for (int i = 0; i < 400; ++i) {
    const auto draft = f.capability->createDraft("p", "t", "r");
    ASSERT_EQ(draft.pairingCode.size(), 10);
    for (const QChar c : draft.pairingCode) {
      ASSERT_TRUE(alphabet.contains(c)) << draft.pairingCode.toStdString();
      ++seen[c];
    }
    codes.insert(draft.pairingCode);
  }
  EXPECT_EQ(codes.size(), 400);
  // 4,000 draws over 32 characters: each character turns up (expected 125 times each).
  EXPECT_EQ(seen.size(), 32);
  EXPECT_EQ(failureOf(f.capability->listDevices()), kNotInitialised);
}

}  // namespace
}  // namespace features::agent
