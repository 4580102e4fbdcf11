/*
 * Reads and changes the access rules for peers through the node agent. The four operations take
 * one path: fill the request, await lanUnaryCall, check the answer's success flag, and map
 * whatever record came back. A failed call or a refusal reaches the caller as an exception, while
 * find reports a rule that does not exist as an empty optional. Rules are not cached here, so each
 * read asks the agent again.
 */
#include "features/lan/data/services/lan_peer_access_control_service.h"

#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/nodes.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;
using protocol::common::toStd;

namespace {

namespace acl_pb = vantrel::facade::lan_share;

// The rules are served by LANNodesService, the same service that answers the peer directory, so
// these paths share its prefix.
constexpr core::connection::UnaryMethod<acl_pb::ListPeerAccessControlsRequest, acl_pb::ListPeerAccessControlsResponse>
    kAclList{"/vantrel.facade.lan_share.LANNodesService/ListPeerAccessControls"};
constexpr core::connection::UnaryMethod<acl_pb::GetPeerAccessControlRequest, acl_pb::GetPeerAccessControlResponse>
    kAclGet{"/vantrel.facade.lan_share.LANNodesService/GetPeerAccessControl"};
constexpr core::connection::UnaryMethod<acl_pb::SetPeerAccessControlRequest, acl_pb::SetPeerAccessControlResponse>
    kAclSet{"/vantrel.facade.lan_share.LANNodesService/SetPeerAccessControl"};
constexpr core::connection::UnaryMethod<acl_pb::RemovePeerAccessControlRequest, acl_pb::RemovePeerAccessControlResponse>
    kAclRemove{"/vantrel.facade.lan_share.LANNodesService/RemovePeerAccessControl"};
constexpr std::chrono::seconds kAclDeadline{10};

const core::log::TaggedLogger& lanAclLog() {
  static const core::log::TaggedLogger log(QStringLiteral("LanPeerAccessControl"));
  return log;
}

}  // namespace

PeerAccessControlRecord peerAccessControlRecordFromPb(const acl_pb::PeerAccessControlRecord& r) {
  PeerAccessControlRecord record;
  record.recordId = fromStd(r.record_id());
  record.nodeId = fromStd(r.node_id());
  record.ipAddress = fromStd(r.ip_address());
  record.displayName = fromStd(r.display_name());
  // PEER_ACCESS_MODE_DEFAULT reads as allow, so the record no longer tells a default from an
  // explicit allow.
  record.accessMode = peerAccessModeFromWire(r.access_mode());
  record.note = fromStd(r.note());
  // Without the check an unset time would become 1 January 1970.
  if (r.has_updated_at()) record.updatedAt = lanUtcTime(r.updated_at());
  return record;
}

LanPeerAccessControlService::LanPeerAccessControlService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("LanPeerAccessControlService"), connector) {}

// Made on first use and never deleted, so the pointers given out by
// grpcPeerAccessControlRepository stay valid until the process ends.
LanPeerAccessControlService& LanPeerAccessControlService::instance() {
  static auto* service = new LanPeerAccessControlService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// The four operations log their own line, without the status code.
QCoro::Task<QList<PeerAccessControlRecord>> LanPeerAccessControlService::list() {
  // QString() is null, which is what lanUnaryCall tests for. An empty but non-null string, such as
  // QStringLiteral(""), would put the status code name back on the log line.
  const auto response = co_await lanUnaryCall(*this, lanAclLog(), client(), kAclList, acl_pb::ListPeerAccessControlsRequest(),
                                              kAclDeadline, QStringLiteral("list access controls failed"), QString());
  if (!response.success()) throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  QList<PeerAccessControlRecord> records;
  for (const auto& r : response.records()) records.append(peerAccessControlRecordFromPb(r));
  co_return records;
}

// Looks a rule up by node id, whereas remove takes the rule's own record id.
QCoro::Task<std::optional<PeerAccessControlRecord>> LanPeerAccessControlService::find(QString nodeId) {
  acl_pb::GetPeerAccessControlRequest request;
  request.set_node_id(toStd(nodeId));
  const auto response = co_await lanUnaryCall(*this, lanAclLog(), client(), kAclGet, std::move(request), kAclDeadline,
                                              QStringLiteral("find access control failed"), QString());
  if (!response.success()) throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  // Success without a record means there is no rule for this node. It has to come after the
  // success check, or a refusal would look the same.
  if (!response.has_record()) co_return std::nullopt;
  co_return peerAccessControlRecordFromPb(response.record());
}

// Returns the rule as the agent stored it, which callers should use in place of the one they
// passed: a new rule is sent without a record id and comes back with one, such as "r1". The
// display name and update time are not sent.
QCoro::Task<PeerAccessControlRecord> LanPeerAccessControlService::save(PeerAccessControlRecord record) {
  acl_pb::SetPeerAccessControlRequest request;
  request.set_record_id(toStd(record.recordId));
  request.set_node_id(toStd(record.nodeId));
  request.set_ip_address(toStd(record.ipAddress));
  // A rule that was read with the default mode is held as allow, so saving it unchanged sends
  // PEER_ACCESS_MODE_ALLOW.
  request.set_access_mode(static_cast<acl_pb::PeerAccessMode>(peerAccessModeToWire(record.accessMode)));
  request.set_note(toStd(record.note));
  const auto response = co_await lanUnaryCall(*this, lanAclLog(), client(), kAclSet, std::move(request), kAclDeadline,
                                              QStringLiteral("save access control failed"), QString());
  // Without the has_record test, record() would return protobuf's default message and the caller
  // would get a rule with empty ids.
  if (!response.success() || !response.has_record()) {
    throw handleCommonError(response.has_error() ? &response.error() : nullptr);
  }
  co_return peerAccessControlRecordFromPb(response.record());
}

// Has no result: finishing without an exception is the only sign that the agent accepted the
// removal.
QCoro::Task<void> LanPeerAccessControlService::remove(QString recordId) {
  acl_pb::RemovePeerAccessControlRequest request;
  request.set_record_id(toStd(recordId));
  const auto response = co_await lanUnaryCall(*this, lanAclLog(), client(), kAclRemove, std::move(request), kAclDeadline,
                                              QStringLiteral("remove access control failed"), QString());
  if (!response.success()) throw handleCommonError(response.has_error() ? &response.error() : nullptr);
}

// The pointer has no owner and a use count of 0, so dropping its last copy leaves the service in
// place.
std::shared_ptr<PeerAccessControlRepository> grpcPeerAccessControlRepository() {
  return std::shared_ptr<PeerAccessControlRepository>(std::shared_ptr<void>(), &LanPeerAccessControlService::instance());
}

}  // namespace features::lan_sharing
