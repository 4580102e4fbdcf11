/*
 * Builds the request messages for lifecycle hooks, connector actions and remote pairing. The free
 * builders copy their arguments into a message and refuse nothing, so blank ids pass through and
 * checking is up to the caller. ConnectorActionRequests adds state on top of two of them: it looks
 * up a request id by action id and hands it to the plain start or cancel builder. Repeats share an
 * id only when they go through the same object, so it has to live as long as a start or cancel may
 * be repeated.
 */
#include "protocol/llm/hook_connector_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

#include <QRandomGenerator>

#include <memory>

namespace protocol::llm {

// The hook id is trimmed but the handler id goes out as given. Event kinds keep the caller's
// order, duplicates included.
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

// Takes nothing but the sealed part of the preview. If the preview has none, the assignment still
// marks the field as present and an empty configuration is sent.
pb::SaveLifecycleHookConfigRequest saveLifecycleHookConfigRequest(const QString& requestId,
                                                                  const pb::LifecycleHookConfigPreview& preview) {
  pb::SaveLifecycleHookConfigRequest request;
  request.set_request_id(toStd(requestId));
  *request.mutable_sealed_config() = preview.sealed_config();
  return request;
}

// Asks for the first 50 audits; the hook id is left empty.
pb::ListLifecycleHookAuditsRequest listLifecycleHookAuditsRequest() {
  pb::ListLifecycleHookAuditsRequest request;
  request.set_page_size(50);
  request.set_page_offset(0);
  return request;
}

pb::ListLifecycleHookConfigsRequest listLifecycleHookConfigsRequest() {
  pb::ListLifecycleHookConfigsRequest request;
  request.set_enabled_only(false);
  return request;
}

// The action id and digest come from the same action object, which keeps them a matching pair. The
// approval id is the argument, not the approval id stored in the action.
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
  // The digest is sent with a cancel as well, so the request names the exact action the caller
  // holds.
  request.set_expected_action_sha256(action.action_sha256());
  return request;
}

pb::ListConnectorActionsRequest listConnectorActionsRequest(const QString& runId) {
  pb::ListConnectorActionsRequest request;
  request.set_run_id(toStd(runId));
  request.set_page_size(100);
  return request;
}

namespace {

// Both tables draw from one generator, so a start and a cancel never share an id.
std::function<QString()> sharedGenerator(std::function<QString()> makeId) {
  // An empty function must stay empty. Wrapped in the lambda below it would look callable and
  // throw std::bad_function_call when first used.
  if (!makeId) return {};
  // Copying a std::function copies the state inside it. With plain copies, a counting generator
  // would hand id-1 to both tables; behind the shared pointer they advance one counter.
  auto shared = std::make_shared<std::function<QString()>>(std::move(makeId));
  return [shared] { return (*shared)(); };
}

}  // namespace

// Delegates so that the generator is wrapped once and both tables receive the same wrapper. The
// capacity of 1024 applies to each table separately.
ConnectorActionRequests::ConnectorActionRequests(std::function<QString()> makeId)
    : ConnectorActionRequests(sharedGenerator(std::move(makeId)), 1024) {}

ConnectorActionRequests::ConnectorActionRequests(const std::function<QString()>& shared, qsizetype capacity)
    : starts_(capacity, shared), cancels_(capacity, shared) {}

// The table is asked by action id alone, so a repeat with another approval id or digest looks up
// the same key.
pb::StartConnectorActionRequest ConnectorActionRequests::start(const pb::ConnectorAction& action,
                                                               const QString& approvalId) {
  return startConnectorActionRequest(starts_.idFor(fromStd(action.action_id())), action, approvalId);
}

// Uses its own table: looking the action up in starts_ would give the cancel the id of the start.
pb::CancelConnectorActionRequest ConnectorActionRequests::cancel(const pb::ConnectorAction& action) {
  return cancelConnectorActionRequest(cancels_.idFor(fromStd(action.action_id())), action);
}

pb::ListConnectorCapabilitiesRequest listConnectorCapabilitiesRequest(const pb::AgentPermissionProfileRef& profile) {
  pb::ListConnectorCapabilitiesRequest request;
  *request.mutable_permission_profile() = profile;
  return request;
}

pb::ConnectorAction connectorActionRef(const QString& actionId, const QString& approvalId,
                                       const QByteArray& actionSha256) {
  pb::ConnectorAction action;
  action.set_action_id(toStd(actionId));
  action.set_approval_id(toStd(approvalId));
  // Copied by length, so zero bytes inside the binary digest survive.
  action.set_action_sha256(actionSha256.toStdString());
  return action;
}

QString newPairingCode() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  QString code;
  // The array has 33 elements counting the closing zero; bounded(32) gives 0 to 31 and so never
  // picks that zero. Ten picks of 5 bits each make 50 random bits.
  for (int i = 0; i < 10; ++i) code.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(32)]));
  return code;
}

// Five neighbouring parameters share one type, so the compiler will not notice swapped ids. The
// lifetime is not set and reads as 0.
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

}  // namespace protocol::llm
