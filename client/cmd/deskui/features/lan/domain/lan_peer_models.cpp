/*
 * Translates the node agent's wire numbers into the LAN enums and back, derives the names a peer
 * is shown and searched by, and folds watch events into a peer list. The functions here keep no
 * state: they work on their arguments or on a const peer and answer with a new value. The shown
 * names build on each other, from the host label and the effective name to the two joined, and the
 * search reads the results of all three. The list step relies on the peer id as the key of an
 * entry.
 */
#include "features/lan/domain/lan_peer_models.h"

#include "core/utils/text_rules.h"

#include <QHash>
#include <QSet>

namespace features::lan_sharing {

std::optional<PeerSharingCapability> peerSharingCapabilityFromWire(int value) {
  switch (value) {
    case 1:
      return PeerSharingCapability::embedding;
    case 2:
      return PeerSharingCapability::llmChat;
    case 3:
      return PeerSharingCapability::kbSearch;
    case 4:
      return PeerSharingCapability::analysisAssetSync;
    default:
      return std::nullopt;
  }
}

LanServiceCapabilityType lanServiceCapabilityTypeFromWire(int value) {
  switch (value) {
    case 2:
      return LanServiceCapabilityType::fileSharing;
    case 3:
      return LanServiceCapabilityType::compute;
    case 4:
      return LanServiceCapabilityType::kbSearch;
    case 5:
      return LanServiceCapabilityType::analysisAssetSync;
    default:
      return LanServiceCapabilityType::channel;
  }
}

LanServiceCapabilityStatus lanServiceCapabilityStatusFromWire(int value) {
  switch (value) {
    case 2:
      return LanServiceCapabilityStatus::disabled;
    case 3:
      return LanServiceCapabilityStatus::degraded;
    default:
      return LanServiceCapabilityStatus::available;
  }
}

// An unknown number reads as a snapshot, so applyPeerEvent() then replaces the whole list with the
// event's peers.
LanPeerEventType lanPeerEventTypeFromWire(int value) {
  switch (value) {
    case 1:
      return LanPeerEventType::online;
    case 2:
      return LanPeerEventType::offline;
    case 3:
      return LanPeerEventType::updated;
    default:
      return LanPeerEventType::snapshot;
  }
}

// The view is sent as its position in the enum, so the order of LanPeerView is part of the wire
// contract: compute is 2, and a value inserted before it would shift it to 3.
int lanPeerViewToWire(LanPeerView view) { return static_cast<int>(view); }
int peerSearchModeToWire(PeerSearchMode mode) { return mode == PeerSearchMode::network ? 1 : 0; }

QString lanPeerViewName(LanPeerView view) {
  switch (view) {
    case LanPeerView::fileSharing:
      return QStringLiteral("fileSharing");
    case LanPeerView::compute:
      return QStringLiteral("compute");
    case LanPeerView::kbSearch:
      return QStringLiteral("kbSearch");
    case LanPeerView::analysisAssetSync:
      return QStringLiteral("analysisAssetSync");
    case LanPeerView::all:
      break;
  }
  return QStringLiteral("all");
}

QString lanHostLabel(const QString& address) {
  const QString text = core::utils::trimmed(address);
  if (text.isEmpty()) {
    return {};
  }
  if (text.startsWith(u'[')) {
    const auto close = text.indexOf(u']');
    // Covers a missing bracket (-1) and an empty pair (1). For "[fe80::1]:9000" the bracket closes
    // at 8, so the 7 characters after the first are the host.
    if (close <= 1) {
      return text;
    }
    return text.mid(1, close - 1);
  }
  const auto colon = text.indexOf(u':');
  // No colon gives -1 and a leading one gives 0, so ":9000" stays whole; a second colon marks a
  // bare IPv6 address, whose last group must not be cut off as a port.
  if (colon <= 0 || text.indexOf(u':', colon + 1) >= 0) {
    return text;
  }
  return text.left(colon);
}

QString LanPeerInfo::effectiveName() const {
  if (!nickname.isEmpty()) {
    return nickname;
  }
  if (!displayName.isEmpty()) {
    return displayName;
  }
  return peerId.size() <= 8 ? peerId : peerId.left(8);
}

QString LanPeerInfo::displayNameWithAddress() const {
  const QString host = hostLabel();
  return host.isEmpty() ? effectiveName() : effectiveName() + QStringLiteral(" (") + host + u')';
}

bool LanPeerInfo::hasServiceCapability(LanServiceCapabilityType type) const {
  for (const auto& c : serviceCapabilities) {
    // A degraded entry does not end the search: a later available one of the same type still
    // counts.
    if (c.type == type && c.status == LanServiceCapabilityStatus::available) {
      return true;
    }
  }
  return false;
}

bool LanPeerInfo::matchesSearch(const QString& query) const {
  const QString needle = core::utils::trimmed(query).toLower();
  if (needle.isEmpty()) {
    return true;
  }
  // The joined name is searched as well, so "studio (192" matches although no single field
  // contains it.
  for (const QString& candidate :
       {peerId, displayName, nickname, address, hostLabel(), effectiveName(), displayNameWithAddress()}) {
    if (candidate.toLower().contains(needle)) {
      return true;
    }
  }
  return false;
}

LanPeerInfo LanPeerInfo::wentOffline() const {
  LanPeerInfo copy = *this;
  copy.online = false;
  // The other fields, lastSeenAt and the capabilities among them, keep their last known values.
  copy.knowledgeBases.clear();
  return copy;
}

QList<LanPeerInfo> applyPeerEvent(const QList<LanPeerInfo>& current, const LanPeerEvent& event) {
  switch (event.type) {
    case LanPeerEventType::snapshot:
      return event.peers;
    case LanPeerEventType::online:
    case LanPeerEventType::updated: {
      QList<LanPeerInfo> next = current;
      QHash<QString, qsizetype> index;
      index.reserve(next.size());
      for (qsizetype i = 0; i < next.size(); ++i) {
        // A later entry of the same id replaces the earlier one at the earlier place.
        if (const auto it = index.constFind(next[i].peerId); it != index.constEnd()) {
          // [a1, b, a2] becomes [a2, b]. The removed entry lies behind every indexed position, so
          // the index stays right, and i steps back because the next entry has moved into its
          // place.
          next[*it] = next[i];
          next.removeAt(i--);
        } else {
          index.insert(next[i].peerId, i);
        }
      }
      for (const auto& peer : event.peers) {
        if (const auto it = index.constFind(peer.peerId); it != index.constEnd()) {
          next[*it] = peer;
        } else {
          // The size before the append is the new peer's position; a second copy of it in the same
          // event then replaces the first.
          index.insert(peer.peerId, next.size());
          next.append(peer);
        }
      }
      return next;
    }
    case LanPeerEventType::offline: {
      QSet<QString> ids;
      for (const auto& p : event.peers) {
        ids.insert(p.peerId);
      }
      QList<LanPeerInfo> next;
      next.reserve(current.size());
      for (const auto& p : current) {
        next.append(ids.contains(p.peerId) ? p.wentOffline() : p);
      }
      return next;
    }
  }
  // Reached only by a value outside the enum; the list stays as it was.
  return current;
}

}  // namespace features::lan_sharing
