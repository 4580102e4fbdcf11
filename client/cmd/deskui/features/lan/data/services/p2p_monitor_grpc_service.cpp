#include "features/lan/data/services/p2p_monitor_grpc_service.h"

#include "core/async/clock.h"
#include "core/connection/node_agent_connector.h"
#include "features/lan/data/services/lan_rpc_support.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/lan_share/p2p_monitor.pb.h"

namespace features::lan_sharing {

using protocol::common::fromStd;

namespace {

namespace mon_pb = vantrel::facade::lan_share;

constexpr core::connection::ServerStreamMethod<mon_pb::WatchP2PStatusRequest, mon_pb::P2PStatusResponse> kMonWatch{
    "/vantrel.facade.lan_share.P2PMonitorService/WatchP2PStatus"};

// One default snapshot in a later turn, then the end; cancelling first delivers nothing.
core::async::Stream<P2PStatus> defaultSnapshotOnce() {
  return core::async::Stream<P2PStatus>([](core::async::StreamHandlers<P2PStatus> h) {
    auto handlers = std::make_shared<core::async::StreamHandlers<P2PStatus>>(std::move(h));
    auto timer = std::make_shared<core::async::Timer>(core::async::singleShot(core::async::Duration(0), [handlers] {
      if (handlers->onData) handlers->onData(P2PStatus{});
      if (handlers->onDone) handlers->onDone();
    }));
    return core::async::Subscription([timer] { timer->cancel(); });
  });
}

}  // namespace

DHTSpaceOperationalStatus dhtSpaceStatusFromPb(const mon_pb::DHTSpaceOperationalStatus& s) {
  DHTSpaceOperationalStatus o;
  o.spaceId = fromStd(s.space_id());
  o.policyConfigured = s.policy_configured();
  o.nodeRunning = s.node_running();
  o.policyNetworkEnabled = s.policy_network_enabled();
  o.policyQueryEnabled = s.policy_query_enabled();
  o.policyPublishEnabled = s.policy_publish_enabled();
  o.policyRepublishEnabled = s.policy_republish_enabled();
  o.networkEffective = s.network_effective();
  o.queryEffective = s.query_effective();
  o.publishEffective = s.publish_effective();
  o.republishEffective = s.republish_effective();
  o.writePolicyCurrent = s.write_policy_current();
  o.policyRevision = s.policy_revision();
  o.globalRevision = s.global_revision();
  o.writeExpiresAt = s.write_expires_at();
  o.policyReason = fromStd(s.policy_reason());
  o.policyError = fromStd(s.policy_error());
  o.appliedLayerCount = s.applied_layers_size();
  o.refreshState = dhtPolicyRefreshStateFromWire(s.refresh_state());
  o.refreshFailureCount = s.refresh_failure_count();
  o.refreshNextCheckAt = s.refresh_next_check_at();
  o.refreshLastError = fromStd(s.refresh_last_error());
  o.refreshInProgress = s.refresh_in_progress();
  o.providerTotalActive = s.provider_total_active();
  o.providerNeverPublished = s.provider_never_published();
  o.providerDueNow = s.provider_due_now();
  o.providerRetryWaiting = s.provider_retry_waiting();
  o.providerQuarantined = s.provider_quarantined();
  o.providerOldestDueAt = s.provider_oldest_due_at();
  o.providerNextRetryAt = s.provider_next_retry_at();
  o.providerLatestPublishError = fromStd(s.provider_latest_publish_error());
  o.providerBacklogQueryError = fromStd(s.provider_backlog_query_error());
  o.providerBacklogSampledAt = s.provider_backlog_sampled_at();
  o.publishInFlight = s.publish_in_flight();
  o.republishInFlight = s.republish_in_flight();
  o.providerLocalOnly = s.provider_local_only();
  o.providerBroadcastOnly = s.provider_broadcast_only();
  o.providerMetadataOnly = s.provider_metadata_only();
  o.providerBroadcastComplete = s.provider_broadcast_complete();
  o.queryTotal = s.query_total();
  o.queryCacheHits = s.query_cache_hits();
  o.queryNetworkRequests = s.query_network_requests();
  o.queryErrors = s.query_errors();
  o.queryEmptyResults = s.query_empty_results();
  o.queryValidationRejections = s.query_validation_rejections();
  o.queryP95LatencyMillis = s.query_p95_latency_millis();
  o.queryLastAt = s.query_last_at();
  o.queryCacheReadErrors = s.query_cache_read_errors();
  o.queryCacheWriteErrors = s.query_cache_write_errors();
  return o;
}

P2PStatus p2pStatusFromPb(const mon_pb::P2PStatusResponse& s) {
  P2PStatus status;
  status.peerId = fromStd(s.peer_id());
  status.connectedPeers = s.connected_peers();
  status.routingTableSize = s.routing_table_size();
  status.relayEnabled = s.relay_enabled();
  if (!s.relay_status_label().empty()) status.relayStatusLabel = fromStd(s.relay_status_label());
  status.relayMaxReservations = s.relay_max_reservations();
  status.relayActiveCircuits = s.relay_active_circuits();
  status.bytesSent = s.bytes_sent();
  status.bytesReceived = s.bytes_received();
  status.isRunning = s.is_running();
  for (const auto& space : s.dht_spaces()) status.dhtSpaces.append(dhtSpaceStatusFromPb(space));
  return status;
}

P2PMonitorGrpcService::P2PMonitorGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("P2PMonitorGrpcService"), connector) {}

P2PMonitorGrpcService& P2PMonitorGrpcService::instance() {
  static auto* service = new P2PMonitorGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

core::async::Stream<P2PStatus> P2PMonitorGrpcService::watchP2PStatus(const core::connection::StreamKey& key) {
  if (!connector().hasChannel()) {
    return defaultSnapshotOnce();
  }
  try {
    mon_pb::WatchP2PStatusRequest request;
    request.mutable_interval()->set_seconds(5);
    request.mutable_interval()->set_nanos(0);
    return lanServerStream(key, client(), kMonWatch, std::move(request),
                           [](const mon_pb::P2PStatusResponse& s) { return p2pStatusFromPb(s); });
  } catch (...) {
    // As without a channel: one default snapshot, then the notifier opens the watch again.
    return defaultSnapshotOnce();
  }
}

std::shared_ptr<P2PMonitorGateway> grpcP2PMonitorGateway() {
  return std::shared_ptr<P2PMonitorGateway>(std::shared_ptr<void>(), &P2PMonitorGrpcService::instance());
}

}  // namespace features::lan_sharing
