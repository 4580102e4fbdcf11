#include "protocol/llm/hook_connector_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QRandomGenerator>

namespace protocol::llm {

pb::LifecycleHookFailurePolicy effectiveFailurePolicy(pb::LifecycleHookEventKind eventKind,
                                                      pb::LifecycleHookFailurePolicy chosen) {
  return eventKind == pb::LIFECYCLE_HOOK_EVENT_KIND_TOOL_BEFORE_EXECUTE ? chosen
                                                                       : pb::LIFECYCLE_HOOK_FAILURE_POLICY_CONTINUE;
}

pb::LifecycleHookConfigDraft lifecycleHookDraft(const QString& hookId, const QString& handlerId, bool enabled,
                                                const std::vector<pb::LifecycleHookEventKind>& eventKinds,
                                                quint32 timeoutMs, pb::LifecycleHookFailurePolicy policy,
                                                const pb::AgentPermissionProfileRef& profile) {
  pb::LifecycleHookConfigDraft draft;
  draft.set_hook_id(toStd(core::utils::trimmed(hookId)));
  draft.set_handler_id(toStd(handlerId));
  draft.set_enabled(enabled);
  for (auto kind : eventKinds) draft.add_event_kinds(kind);
  draft.set_timeout_ms(timeoutMs);
  draft.set_failure_policy(policy);
  *draft.mutable_permission_profile() = profile;
  return draft;
}

QString hookSaveRequestId(qint64 epochMicroseconds) {
  return QStringLiteral("hook-save-") + QString::number(epochMicroseconds);
}

pb::SaveLifecycleHookConfigRequest saveLifecycleHookConfigRequest(const QString& requestId,
                                                                  const pb::LifecycleHookConfigPreview& preview) {
  pb::SaveLifecycleHookConfigRequest request;
  request.set_request_id(toStd(requestId));
  *request.mutable_sealed_config() = preview.sealed_config();
  return request;
}

pb::ListLifecycleHookAuditsRequest listLifecycleHookAuditsRequest() {
  pb::ListLifecycleHookAuditsRequest request;
  request.set_page_size(50);
  request.set_page_offset(0);
  return request;
}

QString lifecycleHookEventKey(int eventKind) {
  if (eventKind == 0 || !pb::LifecycleHookEventKind_IsValid(eventKind)) return QStringLiteral("common.unknown");
  const QString name = fromStd(pb::LifecycleHookEventKind_Name(static_cast<pb::LifecycleHookEventKind>(eventKind)));
  return QStringLiteral("settings.lifecycle_hooks.event.") +
         name.mid(QStringLiteral("LIFECYCLE_HOOK_EVENT_KIND_").size()).toLower();
}

bool connectorActionOffersStart(const pb::ConnectorActionAuditRecord& record) {
  const auto state = record.action().state();
  return state == pb::CONNECTOR_ACTION_STATE_PREPARED ||
         (state == pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL &&
          record.approval_state() == pb::CONNECTOR_ACTION_APPROVAL_STATE_APPROVED);
}

bool connectorActionOffersCancel(const pb::ConnectorActionAuditRecord& record) {
  const auto state = record.action().state();
  return state == pb::CONNECTOR_ACTION_STATE_PREPARED || state == pb::CONNECTOR_ACTION_STATE_WAITING_APPROVAL ||
         state == pb::CONNECTOR_ACTION_STATE_RUNNING;
}

pb::StartConnectorActionRequest startConnectorActionRequest(const QString& requestId, const pb::ConnectorAction& action,
                                                            const QString& approvalId) {
  pb::StartConnectorActionRequest request;
  request.set_request_id(toStd(requestId));
  request.set_action_id(action.action_id());
  request.set_expected_action_sha256(action.action_sha256());
  request.set_approval_id(toStd(approvalId));
  return request;
}

pb::CancelConnectorActionRequest cancelConnectorActionRequest(const QString& requestId,
                                                              const pb::ConnectorAction& action) {
  pb::CancelConnectorActionRequest request;
  request.set_request_id(toStd(requestId));
  request.set_action_id(action.action_id());
  request.set_expected_action_sha256(action.action_sha256());
  return request;
}

pb::ListConnectorActionsRequest listConnectorActionsRequest(const QString& runId) {
  pb::ListConnectorActionsRequest request;
  request.set_run_id(toStd(runId));
  request.set_page_size(100);
  return request;
}

QString newPairingCode() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  QString code;
  for (int i = 0; i < 10; ++i) code.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(32)]));
  return code;
}

pb::CreateRemotePairingRequest createRemotePairingRequest(const QString& requestId, const QString& projectId,
                                                          const QString& threadId, const QString& runId,
                                                          const QString& pairingCode) {
  pb::CreateRemotePairingRequest request;
  request.set_request_id(toStd(requestId));
  request.set_project_id(toStd(projectId));
  request.set_thread_id(toStd(threadId));
  request.set_run_id(toStd(runId));
  request.set_pairing_code(toStd(pairingCode));
  return request;
}

QString remoteDeviceLabel(const pb::RemoteDevice& device) {
  const QString label = fromStd(device.device_descriptor().display_label());
  return core::utils::isBlank(label) ? fromStd(device.device_id()) : label;
}

}  // namespace protocol::llm
