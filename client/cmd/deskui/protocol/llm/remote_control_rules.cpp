#include "protocol/llm/remote_control_rules.h"

#include "protocol/llm/hook_connector_rules.h"
#include "protocol/llm/request_id_table.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

RemotePairingDraft::RemotePairingDraft(std::function<QString()> makeRequestId, std::function<QString()> makeCode)
    : makeRequestId_(makeRequestId ? std::move(makeRequestId) : std::function<QString()>(newRequestId)),
      makeCode_(makeCode ? std::move(makeCode) : std::function<QString()>(newPairingCode)) {}

pb::CreateRemotePairingRequest RemotePairingDraft::request(const QString& projectId, const QString& threadId,
                                                           const QString& runId) {
  // Unit separators keep ("a", "bc") apart from ("ab", "c").
  const QString scope = projectId + QChar(0x1f) + threadId + QChar(0x1f) + runId;
  if (requestId_.isEmpty() || scope != scope_) {
    requestId_ = makeRequestId_();
    code_ = makeCode_();
    scope_ = scope;
  }
  return createRemotePairingRequest(requestId_, projectId, threadId, runId, code_);
}

void RemotePairingDraft::succeeded() {
  requestId_.clear();
  code_.clear();
  scope_.clear();
}

pb::ListRemoteDevicesRequest listRemoteDevicesRequest() {
  pb::ListRemoteDevicesRequest request;
  request.set_include_revoked(true);
  return request;
}

pb::RevokeRemoteDeviceRequest revokeRemoteDeviceRequest(RequestIdTable& ids, const QString& deviceId) {
  pb::RevokeRemoteDeviceRequest request;
  request.set_request_id(toStd(ids.idFor(deviceId)));
  request.set_device_id(toStd(deviceId));
  return request;
}

}  // namespace protocol::llm
