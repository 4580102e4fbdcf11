#pragma once

#include "vantrel/facade/llm/remote_control.pb.h"

#include <QString>

#include <functional>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

class RequestIdTable;

// The request id and code of the pairing being made. Asking again after a failure
// sends the same pair, so the node agent sees a retry rather than a second pairing;
// once a pairing succeeded the next one gets a fresh pair.
class RemotePairingDraft final {
public:
  RemotePairingDraft(std::function<QString()> makeRequestId = {}, std::function<QString()> makeCode = {});

  // A retry for another project, thread or run is a new pairing: the id of one
  // request is never reused for a different scope.
  [[nodiscard]] pb::CreateRemotePairingRequest request(const QString& projectId, const QString& threadId,
                                                       const QString& runId);
  void succeeded();

private:
  std::function<QString()> makeRequestId_;
  std::function<QString()> makeCode_;
  QString requestId_;
  QString code_;
  QString scope_;
};

[[nodiscard]] pb::ListRemoteDevicesRequest listRemoteDevicesRequest();
// The same device is revoked under the same request id each time.
[[nodiscard]] pb::RevokeRemoteDeviceRequest revokeRemoteDeviceRequest(RequestIdTable& ids, const QString& deviceId);

}  // namespace protocol::llm
