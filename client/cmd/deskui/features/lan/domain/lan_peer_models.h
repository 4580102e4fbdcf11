#pragma once

// The other machines of the LAN sharing network as every LAN screen sees them. Immutable values
// built once from the node agent's answers; nothing writes back into them.

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::lan_sharing {

enum class PeerSharingCapability { embedding, llmChat, kbSearch, analysisAssetSync };
enum class LanServiceCapabilityType { channel, fileSharing, compute, kbSearch, analysisAssetSync };
enum class LanServiceCapabilityStatus { available, disabled, degraded };
enum class LanPeerView { all, fileSharing, compute, kbSearch, analysisAssetSync };
enum class LanPeerSort { defaultSort };
enum class PeerSearchMode { local, network };
enum class LanPeerEventType { snapshot, online, offline, updated };

// Wire numbers to client values: values without a counterpart are none (dropped by the caller).
[[nodiscard]] std::optional<PeerSharingCapability> peerSharingCapabilityFromWire(int value);
// Every unknown type reads as the channel, every status but disabled and degraded as available.
[[nodiscard]] LanServiceCapabilityType lanServiceCapabilityTypeFromWire(int value);
[[nodiscard]] LanServiceCapabilityStatus lanServiceCapabilityStatusFromWire(int value);
[[nodiscard]] LanPeerEventType lanPeerEventTypeFromWire(int value);
[[nodiscard]] int lanPeerViewToWire(LanPeerView view);
[[nodiscard]] int peerSearchModeToWire(PeerSearchMode mode);
// The enum's name, for scope keys and logs.
[[nodiscard]] QString lanPeerViewName(LanPeerView view);

struct LanServiceCapability final {
  LanServiceCapabilityType type = LanServiceCapabilityType::channel;
  LanServiceCapabilityStatus status = LanServiceCapabilityStatus::available;
  QString version;
  QString summary;
  bool operator==(const LanServiceCapability&) const = default;
};

struct LanKBInfo final {
  QString knowledgeBaseId;
  QString name;
  QString description;
  QStringList labels;
  bool operator==(const LanKBInfo&) const = default;
};

// The host part of a node address: "host:port" gives host, "[v6]:port" the bracketed address;
// a bare host or a bare IPv6 address stays whole; blanks give the empty text.
[[nodiscard]] QString lanHostLabel(const QString& address);

struct LanPeerInfo final {
  QString peerId;
  QString displayName;
  QString nickname;  // the name this user gave the peer
  QString address;
  bool online = false;
  std::optional<QDateTime> lastSeenAt;  // UTC
  bool vantrelEnabled = false;
  QList<PeerSharingCapability> capabilities;
  QList<LanServiceCapability> serviceCapabilities;
  QList<LanKBInfo> knowledgeBases;

  [[nodiscard]] QString hostLabel() const { return lanHostLabel(address); }
  // Nickname, else display name, else the id (its first 8 characters when longer).
  [[nodiscard]] QString effectiveName() const;
  // "Studio (192.168.1.20)", or the effective name alone without a host.
  [[nodiscard]] QString displayNameWithAddress() const;
  // An entry of that type that reads as available; disabled and degraded ones do not count.
  [[nodiscard]] bool hasServiceCapability(LanServiceCapabilityType type) const;
  // Trimmed, case-insensitive substring of id, names, address, host and the two shown names.
  [[nodiscard]] bool matchesSearch(const QString& query) const;
  // The copy an offline event leaves: offline and without knowledge bases.
  [[nodiscard]] LanPeerInfo wentOffline() const;

  bool operator==(const LanPeerInfo&) const = default;
};

struct LanPeerListItem final {
  LanPeerInfo peer;
  bool currentSpaceAvailable = false;
  bool activeInOtherSpace = false;
  QList<LanServiceCapability> matchedCapabilities;
  bool operator==(const LanPeerListItem&) const = default;
};

inline constexpr int kLanPeerPageSize = 50;

// The key of one page of the peer directory.
struct LanPeerQuery final {
  QString spaceId;
  LanPeerView view = LanPeerView::all;
  QString query;
  bool includeOffline = true;
  int pageSize = kLanPeerPageSize;
  QString pageToken;
  LanPeerSort sort = LanPeerSort::defaultSort;
  bool operator==(const LanPeerQuery&) const = default;
};

inline size_t qHash(const LanPeerQuery& q, size_t seed = 0) {
  return qHashMulti(seed, q.spaceId, static_cast<int>(q.view), q.query, q.includeOffline, q.pageSize, q.pageToken,
                    static_cast<int>(q.sort));
}

struct LanPeerQueryResult final {
  QList<LanPeerListItem> items;
  QString nextPageToken;  // empty on the last page
  int totalCount = 0;
  bool operator==(const LanPeerQueryResult&) const = default;
};

struct PeerSearchResult final {
  QList<LanPeerInfo> peers;
  bool newlyDiscovered = false;
};

struct LanPeerEvent final {
  LanPeerEventType type = LanPeerEventType::snapshot;
  QList<LanPeerInfo> peers;
};

// The list after one event: a snapshot replaces it; online and updated upsert by id (in place, new
// ones at the end); offline marks the listed known peers offline and removes nobody.
[[nodiscard]] QList<LanPeerInfo> applyPeerEvent(const QList<LanPeerInfo>& current, const LanPeerEvent& event);

}  // namespace features::lan_sharing
