/*
 * Turns stored copies of protocol messages into plain records, so that the code using them needs
 * no protobuf types. Each reader decodes its bytes through one shared helper and then copies the
 * fields out; nothing in the result points back into the message. Accesses are also encoded again
 * deterministically, which lets an access and a permission rule's access be compared byte by byte.
 * A failed decode gives none, an unset target or a skipped record, depending on the reader.
 */
#include "features/agent/workbench/data/run_workspace/run_workspace_wire.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/llm/connectors.pb.h"
#include "vantrel/facade/llm/permissions.pb.h"

namespace features::agent::run_workspace {

namespace {

namespace pb = ::vantrel::facade::llm;

// Zero bytes are a valid protobuf message with no field set, so success here does not mean that
// anything is present; the callers' case and has_ checks decide that.
template <class Message>
bool parse(const WireMessageCopy& copy, Message& out) {
  return out.ParseFromArray(copy.bytes.constData(), static_cast<int>(copy.bytes.size()));
}

using protocol::common::fromStd;

// The two alternatives share a oneof, so at most one flag is set. With neither, isSet() is false.
ConnectorTargetView targetOf(const pb::ConnectorActionTarget& target) {
  ConnectorTargetView view;
  if (target.target_case() == pb::ConnectorActionTarget::kResourceId) {
    view.hasResourceId = true;
    view.resourceId = fromStd(target.resource_id());
  } else if (target.target_case() == pb::ConnectorActionTarget::kBrowserOrigin) {
    view.hasBrowserOrigin = true;
    view.browserOrigin = fromStd(target.browser_origin());
  }
  return view;
}

ConnectorActionView actionOf(const pb::ConnectorAction& a) {
  ConnectorActionView view;
  view.actionId = fromStd(a.action_id());
  view.requestId = fromStd(a.request_id());
  view.runId = fromStd(a.run_id());
  view.integrationId = fromStd(a.integration_id());
  view.operation = a.operation();
  view.target = targetOf(a.target());
  view.state = a.state();
  view.actionSha256 = QByteArray::fromStdString(a.action_sha256());
  view.approvalId = fromStd(a.approval_id());
  view.startRequestId = fromStd(a.start_request_id());
  view.cancelRequestId = fromStd(a.cancel_request_id());
  return view;
}

}  // namespace

std::optional<ResourceAccessSummary> readResourceAccess(const WireMessageCopy& access) {
  pb::AgentResourceAccess message;
  if (!parse(access, message)) return std::nullopt;
  ResourceAccessSummary summary;
  summary.isFileSystem = message.resource_case() == pb::AgentResourceAccess::kFileSystem;
  if (summary.isFileSystem) {
    summary.fileSystemOperation = message.file_system().operation();
    summary.fileSystemScope = message.file_system().scope();
  }
  // The bytes come from the decoded message, not from the copy received: the same fields may be
  // encoded in more than one order, and a direct comparison could then differ.
  summary.canonicalBytes = protocol::common::deterministicBytes(message);
  return summary;
}

std::optional<QByteArray> readPermissionRuleAccess(const WireMessageCopy& rule) {
  pb::AgentPermissionRule message;
  // A rule without an access must stop here. Encoding the default access instead would give empty
  // bytes, which would equal the encoding of any other empty access.
  if (!parse(rule, message) || !message.has_access()) return std::nullopt;
  return protocol::common::deterministicBytes(message.access());
}

ConnectorTargetView readConnectorTarget(const WireMessageCopy& target) {
  pb::ConnectorActionTarget message;
  if (!parse(target, message)) return {};
  return targetOf(message);
}

QList<ConnectorActionRecordView> readConnectorActionRecords(const QList<WireMessageCopy>& records) {
  QList<ConnectorActionRecordView> out;
  for (const WireMessageCopy& copy : records) {
    pb::ConnectorActionAuditRecord record;
    // The result can be shorter than the input, so positions in the two lists need not match.
    if (!parse(copy, record)) continue;
    ConnectorActionRecordView view;
    view.action = actionOf(record.action());
    view.approvalState = record.approval_state();
    for (const auto& e : record.events()) {
      ConnectorActionEventView event;
      event.sequence = e.sequence();
      event.state = e.state();
      event.snapshot = actionOf(e.action_snapshot());
      // Without a timestamp the field stays empty and does not read as 1970. Otherwise 1 second
      // and 500000000 nanos give 1500000 microseconds; anything finer is cut off.
      if (e.has_created_at()) {
        event.createdAtMicros = e.created_at().seconds() * 1000000 + e.created_at().nanos() / 1000;
      }
      view.events.append(event);
    }
    out.append(view);
  }
  return out;
}

}  // namespace features::agent::run_workspace
