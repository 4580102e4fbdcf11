#pragma once

#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/hooks.pb.h"
#include "vantrel/facade/llm/remote_control.pb.h"

#include "protocol/llm/request_id_table.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// ---- Lifecycle hooks ----

// The failure policy is the user's choice only before tool execution; continue otherwise.
[[nodiscard]] pb::LifecycleHookFailurePolicy effectiveFailurePolicy(pb::LifecycleHookEventKind eventKind,
                                                                    pb::LifecycleHookFailurePolicy chosen);
// expected_revision stays 0: the draft dialog creates new hooks.
[[nodiscard]] pb::LifecycleHookConfigDraft lifecycleHookDraft(const QString& hookId, const QString& handlerId,
                                                              bool enabled,
                                                              const std::vector<pb::LifecycleHookEventKind>& eventKinds,
                                                              quint32 timeoutMs, pb::LifecycleHookFailurePolicy policy,
                                                              const pb::AgentPermissionProfileRef& profile);
// "hook-save-" followed by the time in microseconds since the epoch.
[[nodiscard]] QString hookSaveRequestId(qint64 epochMicroseconds);
// Sends the preview's sealed configuration unchanged, unknown numbers included.
[[nodiscard]] pb::SaveLifecycleHookConfigRequest saveLifecycleHookConfigRequest(
    const QString& requestId, const pb::LifecycleHookConfigPreview& preview);
[[nodiscard]] pb::ListLifecycleHookAuditsRequest listLifecycleHookAuditsRequest();
[[nodiscard]] QString lifecycleHookEventKey(int eventKind);
// The event a new draft starts with: the handler's first supported kind. None means the
// handler cannot be configured.
[[nodiscard]] std::optional<pb::LifecycleHookEventKind> initialHookEvent(
    const pb::LifecycleHookHandlerDescriptor& handler);
[[nodiscard]] pb::ListLifecycleHookConfigsRequest listLifecycleHookConfigsRequest();
// The closing line of an audit page that has older records beyond it; empty otherwise.
[[nodiscard]] QString hookAuditClosingLine(const pb::ListLifecycleHookAuditsResponse& page);

// ---- Connector actions ----

[[nodiscard]] bool connectorActionOffersStart(const pb::ConnectorActionAuditRecord& record);
[[nodiscard]] bool connectorActionOffersCancel(const pb::ConnectorActionAuditRecord& record);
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

// Titles fall back to the id when the label is empty.
[[nodiscard]] QString connectorAccountTitle(const pb::ConnectorAccountCapability& account);
[[nodiscard]] QString connectorResourceTitle(const pb::ConnectorResourceScope& scope);
// The request an audit event is listed under: cancel, else start, else the preparing one.
[[nodiscard]] QString connectorAuditEventRequestId(const pb::ConnectorActionAuditEvent& event);

// ---- Remote control ----

// 10 characters of the RFC 4648 base32 alphabet from the system's secure generator.
[[nodiscard]] QString newPairingCode();
[[nodiscard]] pb::CreateRemotePairingRequest createRemotePairingRequest(const QString& requestId,
                                                                        const QString& projectId,
                                                                        const QString& threadId, const QString& runId,
                                                                        const QString& pairingCode);
[[nodiscard]] QString remoteDeviceLabel(const pb::RemoteDevice& device);

}  // namespace protocol::llm
