#pragma once

// The peer directory's paging: one query per loaded page token, merged into one list of distinct
// peers in first-seen order, and the counts the page shows.

#include "core/state/async_value.h"
#include "features/lan/domain/lan_peer_models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace features::lan_sharing {

struct PeerPagedResult final {
  QList<LanPeerListItem> items;
  QString nextPageToken;  // empty when there is no further page
  std::optional<int> total;
  bool loading = false;
  bool loadingMore = false;
  std::optional<core::state::AsyncError> error;
  std::optional<core::state::AsyncError> loadMoreError;
};

// The results of the loaded pages in token order. A page with data (also data kept while it
// reloads or after it failed) adds its items by peer id (a peer seen before keeps its first place
// and takes the newer data) and gives the next token and total (the last page with data wins).
// A next token that names a page asked for before ends the directory with the pager's failure as
// the load-more error.
[[nodiscard]] PeerPagedResult mergePeerPages(const QList<core::state::AsyncValue<LanPeerQueryResult>>& pages);

// The directory's state of paging: the loaded tokens, reset whenever the scope changes.
class PeerPagination final {
 public:
  // "space|view|trimmed filter".
  [[nodiscard]] static QString scopeKey(const QString& spaceId, LanPeerView view, const QString& filter);
  // Back to the first page when the key differs from the last one; answers whether it did.
  bool adoptScope(const QString& key);
  void reset() { tokens_ = {QString()}; }
  // Adds a non-empty token that is not loaded yet; answers whether it did.
  bool append(const QString& token);
  [[nodiscard]] const QStringList& tokens() const { return tokens_; }

 private:
  QString scopeKey_;
  QStringList tokens_{QString()};
};

// Online peers of the live list that offer the capability as available.
[[nodiscard]] int countPeersWithCapability(const QList<LanPeerInfo>& peers, LanServiceCapabilityType type);
[[nodiscard]] int countOnline(const QList<LanPeerInfo>& peers);

// The peers page's header: unbounded for an unbounded body, else the body less 180, at least 120.
[[nodiscard]] std::optional<int> lanPeerHeaderMaxHeight(std::optional<int> available);
// The width of one capability card for the overview's width (190 when not a positive number).
[[nodiscard]] double capabilityMetricWidth(double available);

}  // namespace features::lan_sharing
