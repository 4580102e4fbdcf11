#pragma once

#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/hooks.pb.h"
#include "vantrel/facade/llm/remote_control.pb.h"

#include "protocol/llm/request_id_table.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// ---- Lifecycle hooks ----

// expected_revision stays 0: the draft dialog creates new hooks.
[[nodiscard]] pb::LifecycleHookConfigDraft lifecycleHookDraft(const QString& hookId, const QString& handlerId,
                                                              bool enabled,
                                                              const std::vector<pb::LifecycleHookEventKind>& eventKinds,
                                                              quint32 timeoutMs, pb::LifecycleHookFailurePolicy policy,
                                                              const pb::AgentPermissionProfileRef& profile);
// Sends the preview's sealed configuration unchanged, unknown numbers included.
[[nodiscard]] pb::SaveLifecycleHookConfigRequest saveLifecycleHookConfigRequest(
    const QString& requestId, const pb::LifecycleHookConfigPreview& preview);
[[nodiscard]] pb::ListLifecycleHookAuditsRequest listLifecycleHookAuditsRequest();
[[nodiscard]] pb::ListLifecycleHookConfigsRequest listLifecycleHookConfigsRequest();

// ---- Connector actions ----

[[nodiscard]] pb::StartConnectorActionRequest startConnectorActionRequest(const QString& requestId,
                                                                          const pb::ConnectorAction& action,
                                                                          const QString& approvalId);
[[nodiscard]] pb::CancelConnectorActionRequest cancelConnectorActionRequest(const QString& requestId,
                                                                            const pb::ConnectorAction& action);
[[nodiscard]] pb::ListConnectorActionsRequest listConnectorActionsRequest(const QString& runId);
[[nodiscard]] pb::ListConnectorCapabilitiesRequest listConnectorCapabilitiesRequest(
    const pb::AgentPermissionProfileRef& profile);
// Names an action for a later start or cancel, from an approval's connector details;
// nothing else is set.
[[nodiscard]] pb::ConnectorAction connectorActionRef(const QString& actionId, const QString& approvalId,
                                                     const QByteArray& actionSha256);

// One request id per action for starts and another for cancels, so that a repeated
// start is the same request to the node agent while a cancel is a request of its own.
class ConnectorActionRequests final {
public:
  explicit ConnectorActionRequests(std::function<QString()> makeId = {});
  [[nodiscard]] pb::StartConnectorActionRequest start(const pb::ConnectorAction& action, const QString& approvalId);
  [[nodiscard]] pb::CancelConnectorActionRequest cancel(const pb::ConnectorAction& action);

private:
  ConnectorActionRequests(const std::function<QString()>& shared, qsizetype capacity);

  RequestIdTable starts_;
  RequestIdTable cancels_;
};

// ---- Remote control ----

// 10 characters of the RFC 4648 base32 alphabet from the system's secure generator.
[[nodiscard]] QString newPairingCode();
[[nodiscard]] pb::CreateRemotePairingRequest createRemotePairingRequest(const QString& requestId,
                                                                        const QString& projectId,
                                                                        const QString& threadId, const QString& runId,
                                                                        const QString& pairingCode);

}  // namespace protocol::llm
