#pragma once

#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/hooks.pb.h"
#include "vantrel/facade/llm/remote_control.pb.h"

#include <QString>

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

// ---- Connector actions ----

[[nodiscard]] bool connectorActionOffersStart(const pb::ConnectorActionAuditRecord& record);
[[nodiscard]] bool connectorActionOffersCancel(const pb::ConnectorActionAuditRecord& record);
[[nodiscard]] pb::StartConnectorActionRequest startConnectorActionRequest(const QString& requestId,
                                                                          const pb::ConnectorAction& action,
                                                                          const QString& approvalId);
[[nodiscard]] pb::CancelConnectorActionRequest cancelConnectorActionRequest(const QString& requestId,
                                                                            const pb::ConnectorAction& action);
[[nodiscard]] pb::ListConnectorActionsRequest listConnectorActionsRequest(const QString& runId);

// ---- Remote control ----

// 10 characters of the RFC 4648 base32 alphabet from the system's secure generator.
[[nodiscard]] QString newPairingCode();
[[nodiscard]] pb::CreateRemotePairingRequest createRemotePairingRequest(const QString& requestId,
                                                                        const QString& projectId,
                                                                        const QString& threadId, const QString& runId,
                                                                        const QString& pairingCode);
[[nodiscard]] QString remoteDeviceLabel(const pb::RemoteDevice& device);

}  // namespace protocol::llm
