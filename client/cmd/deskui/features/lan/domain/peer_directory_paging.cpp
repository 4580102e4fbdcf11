#include "features/lan/domain/peer_directory_paging.h"

#include "core/paging/pager.h"
#include "core/utils/text_rules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace features::lan_sharing {

PeerPagedResult mergePeerPages(const QList<core::state::AsyncValue<LanPeerQueryResult>>& pages) {
  PeerPagedResult merged;
  QHash<QString, qsizetype> index;
  // The pages were asked for in this order, each with the token the one before gave.
  core::paging::PageCursor cursor(QStringLiteral("queryPeers"));
  bool refused = false;
  for (qsizetype i = 0; i < pages.size() && !refused; ++i) {
    const auto& page = pages[i];
    const bool first = i == 0;
    if (const auto* data = page.valuePtr()) {
      // A refused page is the same page again (or a cycle): none of its peers are merged.
      if (const auto failure = cursor.tryAdvance(data->nextPageToken)) {
        merged.nextPageToken.clear();
        merged.loadMoreError = core::state::makeAsyncError(failure);
        refused = true;
        continue;
      }
      for (const auto& item : data->items) {
        if (const auto it = index.constFind(item.peer.peerId); it != index.constEnd()) {
          merged.items[*it] = item;
        } else {
          index.insert(item.peer.peerId, merged.items.size());
          merged.items.append(item);
        }
      }
      merged.nextPageToken = data->nextPageToken;
      merged.total = data->totalCount;
      continue;
    }
    if (page.hasError()) {
      (first ? merged.error : merged.loadMoreError) = page.error();
    } else {
      (first ? merged.loading : merged.loadingMore) = true;
    }
  }
  return merged;
}

QString PeerPagination::scopeKey(const QString& spaceId, LanPeerView view, const QString& filter) {
  return spaceId + u'|' + lanPeerViewName(view) + u'|' + core::utils::trimmed(filter);
}

bool PeerPagination::adoptScope(const QString& key) {
  if (key == scopeKey_) {
    return false;
  }
  scopeKey_ = key;
  reset();
  return true;
}

bool PeerPagination::append(const QString& token) {
  if (token.isEmpty() || tokens_.contains(token)) {
    return false;
  }
  tokens_.append(token);
  return true;
}

int countPeersWithCapability(const QList<LanPeerInfo>& peers, LanServiceCapabilityType type) {
  return static_cast<int>(
      std::count_if(peers.begin(), peers.end(), [type](const auto& p) { return p.online && p.hasServiceCapability(type); }));
}

int countOnline(const QList<LanPeerInfo>& peers) {
  return static_cast<int>(std::count_if(peers.begin(), peers.end(), [](const auto& p) { return p.online; }));
}

std::optional<int> lanPeerHeaderMaxHeight(std::optional<int> available) {
  if (!available) {
    return std::nullopt;
  }
  return std::max(*available - 180, 120);
}

double capabilityMetricWidth(double available) {
  if (!std::isfinite(available) || available <= 0) {
    return 190;
  }
  const int columns = available >= 980 ? 5 : available >= 760 ? 4 : available >= 540 ? 3 : available >= 360 ? 2 : 1;
  return std::clamp((available - 10.0 * (columns - 1)) / columns, 150.0, 240.0);
}

}  // namespace features::lan_sharing
