#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

#include "vantrel/facade/lan_share/p2p_monitor.pb.h"

namespace protocol::lan_share {

namespace ls = vantrel::facade::lan_share;

enum class DHTPolicyRefreshState { Unspecified, Normal, Retrying, Grace, Expired };
// "DHTPolicyRefreshState." followed by the value's name.
[[nodiscard]] QString toText(DHTPolicyRefreshState state);

// The client's record of one space's DHT state (the 49 values it keeps), distinct from the wire
// message of the same name.
struct DHTSpaceOperationalStatus final {
  QString spaceId;
  bool policyConfigured = false;
  bool nodeRunning = false;
  bool policyNetworkEnabled = false;
  bool policyQueryEnabled = false;
  bool policyPublishEnabled = false;
  bool policyRepublishEnabled = false;
  bool networkEffective = false;
  bool queryEffective = false;
  bool publishEffective = false;
  bool republishEffective = false;
  bool writePolicyCurrent = false;
  std::int64_t policyRevision = 0;
  std::int64_t globalRevision = 0;
  std::int64_t writeExpiresAt = 0;
  QString policyReason;
  QString policyError;
  struct AppliedLayer {};
  std::vector<AppliedLayer> appliedLayers;
  DHTPolicyRefreshState refreshState = DHTPolicyRefreshState::Unspecified;
  std::int64_t refreshFailureCount = 0;
  std::int64_t refreshNextCheckAt = 0;
  QString refreshLastError;
  bool refreshInProgress = false;
  std::int64_t providerTotalActive = 0;
  std::int64_t providerNeverPublished = 0;
  std::int64_t providerDueNow = 0;
  std::int64_t providerRetryWaiting = 0;
  std::int64_t providerQuarantined = 0;
  std::int64_t providerOldestDueAt = 0;
  std::int64_t providerNextRetryAt = 0;
  QString providerLatestPublishError;
  QString providerBacklogQueryError;
  std::int64_t providerBacklogSampledAt = 0;
  std::int64_t providerLocalOnly = 0;
  std::int64_t providerBroadcastOnly = 0;
  std::int64_t providerMetadataOnly = 0;
  std::int64_t providerBroadcastComplete = 0;
  std::int64_t publishInFlight = 0;
  std::int64_t republishInFlight = 0;
  std::int64_t queryTotal = 0;
  std::int64_t queryCacheHits = 0;
  std::int64_t queryNetworkRequests = 0;
  std::int64_t queryErrors = 0;
  std::int64_t queryEmptyResults = 0;
  std::int64_t queryValidationRejections = 0;
  std::int64_t queryP95LatencyMillis = 0;
  std::int64_t queryLastAt = 0;
  std::int64_t queryCacheReadErrors = 0;
  std::int64_t queryCacheWriteErrors = 0;

  [[nodiscard]] static DHTSpaceOperationalStatus fromPb(const ls::DHTSpaceOperationalStatus& status);
  [[nodiscard]] bool hasFailure() const;
};

// Healthy: no failure, and the network in effect or not allowed by the policy at all.
[[nodiscard]] bool dhtSpaceHealthy(const DHTSpaceOperationalStatus& status);
[[nodiscard]] QString dhtSpaceSummary(const DHTSpaceOperationalStatus& status);
[[nodiscard]] QString dhtRefreshDescription(const DHTSpaceOperationalStatus& status);
// "暂无查询样本" without queries; else the cache hit rate with one decimal.
[[nodiscard]] QString dhtCacheHitRate(const DHTSpaceOperationalStatus& status);
// Local "yyyy-MM-dd HH:mm" of Unix seconds; 0 or less is "未知".
[[nodiscard]] QString dhtTimeText(std::int64_t unixSeconds);

// Traffic: "0 B" below 1, whole bytes below 1 KB, KB and MB with one decimal, GB with two.
[[nodiscard]] QString formatTraffic(std::int64_t bytes);
// The relay circuits figure is shown only with relay on and reservations allowed.
[[nodiscard]] bool showsRelayCircuits(const ls::P2PStatusResponse& status);
// The panel hides itself while the node is not running and reports no space.
[[nodiscard]] bool statusPanelHidden(const ls::P2PStatusResponse& status);
[[nodiscard]] ls::P2PStatusResponse emptyP2PStatus();
[[nodiscard]] ls::WatchP2PStatusRequest watchStatusRequest();

// Reopening the status stream: 5 s, doubled after each reopening up to 60 s; any message resets it.
class StatusStreamBackoff final {
public:
  [[nodiscard]] std::chrono::seconds nextDelay();
  void messageReceived() { delay_ = std::chrono::seconds(5); }

private:
  std::chrono::seconds delay_{5};
};

}  // namespace protocol::lan_share
