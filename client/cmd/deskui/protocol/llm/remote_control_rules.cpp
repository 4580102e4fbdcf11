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

bool remoteDeviceOffersRevoke(const pb::RemoteDevice& device) {
  return device.state() != pb::REMOTE_DEVICE_STATE_REVOKED;
}

QString remoteDevicePlatformKey(const pb::RemoteDevice& device) {
  const char* name = "unknown";
  switch (static_cast<int>(device.device_descriptor().platform())) {
    case pb::REMOTE_DEVICE_PLATFORM_ANDROID: name = "android"; break;
    case pb::REMOTE_DEVICE_PLATFORM_IOS: name = "ios"; break;
    case pb::REMOTE_DEVICE_PLATFORM_MACOS: name = "macos"; break;
    case pb::REMOTE_DEVICE_PLATFORM_WINDOWS: name = "windows"; break;
    case pb::REMOTE_DEVICE_PLATFORM_LINUX: name = "linux"; break;
    case pb::REMOTE_DEVICE_PLATFORM_WEB: name = "web"; break;
    default: break;
  }
  return QStringLiteral("remote_control.platform.") + QLatin1String(name);
}

QString remoteDevicePresenceKey(const pb::RemoteDevice& device) {
  const char* name = "never_connected";
  switch (static_cast<int>(device.latest_session_state())) {
    case pb::REMOTE_SESSION_STATE_ONLINE: name = "online"; break;
    case pb::REMOTE_SESSION_STATE_DISCONNECTED: name = "disconnected"; break;
    case pb::REMOTE_SESSION_STATE_EXPIRED: name = "expired"; break;
    case pb::REMOTE_SESSION_STATE_REVOKED: name = "revoked"; break;
    default: break;
  }
  return QStringLiteral("remote_control.presence.") + QLatin1String(name);
}

}  // namespace protocol::llm
