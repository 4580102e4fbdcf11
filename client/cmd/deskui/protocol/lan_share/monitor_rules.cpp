/*
 * Copies the DHT status of a space from the wire into a plain record and derives from it the
 * health flag and texts for display. DHTSpaceOperationalStatus::fromPb comes first; the summary,
 * refresh and cache functions read only the record. The P2P status helpers work directly on the
 * wire message instead. StatusStreamBackoff keeps the growing delay between attempts.
 */
#include "protocol/lan_share/monitor_rules.h"

#include <QDateTime>

#include <algorithm>

#include "protocol/common/wire.h"

namespace protocol::lan_share {

using protocol::common::fromStd;

QString toText(DHTPolicyRefreshState state) {
  // The state's numeric value is the index, so the names must keep the order of the enum, and a
  // new state needs a name here.
  static const char* const names[] = {"unspecified", "normal", "retrying", "grace", "expired"};
  return QStringLiteral("DHTPolicyRefreshState.") + QLatin1String(names[static_cast<int>(state)]);
}

DHTSpaceOperationalStatus DHTSpaceOperationalStatus::fromPb(const ls::DHTSpaceOperationalStatus& s) {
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
  // Revisions are unsigned on the wire; the record keeps them as plain 64-bit integers.
  o.policyRevision = static_cast<std::int64_t>(s.policy_revision());
  o.globalRevision = static_cast<std::int64_t>(s.global_revision());
  o.writeExpiresAt = s.write_expires_at();
  o.policyReason = fromStd(s.policy_reason());
  o.policyError = fromStd(s.policy_error());
  o.appliedLayers.resize(static_cast<std::size_t>(s.applied_layers_size()));
  switch (s.refresh_state()) {
    case ls::DHT_POLICY_REFRESH_STATE_NORMAL:
      o.refreshState = DHTPolicyRefreshState::Normal;
      break;
    case ls::DHT_POLICY_REFRESH_STATE_RETRYING:
      o.refreshState = DHTPolicyRefreshState::Retrying;
      break;
    case ls::DHT_POLICY_REFRESH_STATE_GRACE:
      o.refreshState = DHTPolicyRefreshState::Grace;
      break;
    case ls::DHT_POLICY_REFRESH_STATE_EXPIRED:
      o.refreshState = DHTPolicyRefreshState::Expired;
      break;
    // An unknown wire value ends up as Unspecified, which keeps the index used by toText within
    // its table.
    default:
      o.refreshState = DHTPolicyRefreshState::Unspecified;
      break;
  }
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
  o.providerLocalOnly = s.provider_local_only();
  o.providerBroadcastOnly = s.provider_broadcast_only();
  o.providerMetadataOnly = s.provider_metadata_only();
  o.providerBroadcastComplete = s.provider_broadcast_complete();
  o.publishInFlight = s.publish_in_flight();
  o.republishInFlight = s.republish_in_flight();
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

// Any recorded refresh error counts, even while the state is still Retrying or Grace. Those two
// states alone, without an error text, do not.
bool DHTSpaceOperationalStatus::hasFailure() const {
  return !policyError.isEmpty() || !refreshLastError.isEmpty() || !providerBacklogQueryError.isEmpty() ||
         providerQuarantined > 0 || refreshState == DHTPolicyRefreshState::Expired;
}

// A network that policy has switched off is healthy although it is not effective; one that policy
// allows must also be effective.
bool dhtSpaceHealthy(const DHTSpaceOperationalStatus& s) {
  return !s.hasFailure() && (s.networkEffective || !s.policyNetworkEnabled);
}

// The first matching condition wins, so the order is the priority: writes still draining, then
// errors, then missing or restrictive policy, then the node itself.
QString dhtSpaceSummary(const DHTSpaceOperationalStatus& s) {
  const std::int64_t inFlight = s.publishInFlight + s.republishInFlight;
  // With publishing off, 2 publishes and 1 republish in flight are reported as 3 remaining
  // operations. This comes even before a policy error, so the draining stays visible.
  if ((!s.policyPublishEnabled || !s.policyNetworkEnabled) && inFlight > 0) {
    return QStringLiteral("停写收敛中：仍有 %1 个在途操作").arg(inFlight);
  }
  if (!s.policyError.isEmpty()) {
    return QStringLiteral("策略校验失败，共享网络已关闭");
  }
  if (!s.refreshLastError.isEmpty()) {
    return QStringLiteral("策略刷新失败 %1 次").arg(s.refreshFailureCount);
  }
  if (!s.providerBacklogQueryError.isEmpty()) {
    return QStringLiteral("共享资源状态读取失败");
  }
  if (s.providerQuarantined > 0) {
    return QStringLiteral("有 %1 条共享资源已隔离").arg(s.providerQuarantined);
  }
  // Must precede the network check: a space without a policy whose network flag is false would
  // otherwise be reported as switched off by the server.
  if (!s.policyConfigured) {
    return QStringLiteral("未收到有效服务端策略");
  }
  if (!s.policyNetworkEnabled) {
    return QStringLiteral("服务端已关闭沃岚共享网络");
  }
  if (!s.nodeRunning) {
    return QStringLiteral("策略允许，但节点尚未运行");
  }
  // An outdated write policy matters only while publishing is allowed; a space that may not
  // publish goes on to the normal text.
  if (!s.writePolicyCurrent && s.policyPublishEnabled) {
    return QStringLiteral("节点运行中，写租约无效");
  }
  return QStringLiteral("节点运行中，策略已实际生效");
}

QString dhtTimeText(std::int64_t unixSeconds) {
  if (unixSeconds <= 0) {
    return QStringLiteral("未知");
  }
  return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A running refresh hides the stored state. The next check time is appended in either case, but
// only when it is above 0.
QString dhtRefreshDescription(const DHTSpaceOperationalStatus& s) {
  QString text;
  if (s.refreshInProgress) {
    text = QStringLiteral("正在刷新");
  } else {
    switch (s.refreshState) {
      case DHTPolicyRefreshState::Unspecified:
        text = QStringLiteral("未注册");
        break;
      case DHTPolicyRefreshState::Normal:
        text = QStringLiteral("正常");
        break;
      case DHTPolicyRefreshState::Retrying:
        text = QStringLiteral("重试中");
        break;
      case DHTPolicyRefreshState::Grace:
        text = QStringLiteral("离线宽限期");
        break;
      case DHTPolicyRefreshState::Expired:
        text = QStringLiteral("宽限期已过期");
        break;
    }
  }
  if (s.refreshNextCheckAt > 0) {
    text += QStringLiteral("，下次 ") + dhtTimeText(s.refreshNextCheckAt);
  }
  return text;
}

// Returns the percentage without a percent sign, so 1 hit in 3 queries gives "33.3". Without
// queries a sentence replaces the number, which also avoids dividing by zero.
QString dhtCacheHitRate(const DHTSpaceOperationalStatus& s) {
  if (s.queryTotal == 0) {
    return QStringLiteral("暂无查询样本");
  }
  return QString::number(static_cast<double>(s.queryCacheHits) / static_cast<double>(s.queryTotal) * 100.0, 'f', 1);
}

QString formatTraffic(std::int64_t bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  }
  // Tested ahead of the MB result, which takes whatever is left between the KB and GB limits.
  if (bytes >= 1073741824) {
    return QString::number(static_cast<double>(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
  }
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

bool showsRelayCircuits(const ls::P2PStatusResponse& status) {
  return status.relay_enabled() && status.relay_max_reservations() > 0;
}

// A stopped node keeps its panel as long as at least one DHT space is reported, so the state of
// that space can still be read.
bool statusPanelHidden(const ls::P2PStatusResponse& status) {
  return !status.is_running() && status.dht_spaces_size() == 0;
}

// Everything but the label stays at its default, so statusPanelHidden is true for this status.
ls::P2PStatusResponse emptyP2PStatus() {
  ls::P2PStatusResponse status;
  status.set_relay_status_label("未知");
  return status;
}

ls::WatchP2PStatusRequest watchStatusRequest() {
  ls::WatchP2PStatusRequest request;
  request.mutable_interval()->set_seconds(5);
  return request;
}

// Returns the present delay and stores the doubled one for the next call, capped at 60 seconds: a
// delay of 40 is returned as it is, and the next is min(80, 60) = 60.
std::chrono::seconds StatusStreamBackoff::nextDelay() {
  const auto delay = delay_;
  delay_ = std::min(delay_ * 2, std::chrono::seconds(60));
  return delay;
}

}  // namespace protocol::lan_share
