#pragma once

// The live peer directory and what the LAN screens read of it: the watched peer list, the paged
// peer query of the directory, the node's network status and the one-off peer search.

#include "core/async/clock.h"
#include "core/async/lifetime.h"
#include "core/async/stream.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/reopen_policy.h"
#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/lan/domain/lan_gateways.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>

namespace features::lan_sharing {

// Follows the node agent's peer watch; falls back to one listing when the watch cannot be opened
// or breaks, and reopens it on the LAN watches' schedule (an error and the end of the same stream
// count as two reopens); at the end of a row the list stays and the user is told, until a
// refresh, the retry or the node agent's return, which read the peers again. A generation number lets only the newest
// stream and its own fallback change the list; a listing never overwrites what that stream sent.
// Publishes data, or loading while refresh() runs; never an error (a failed listing is empty).
class LanPeersNotifier final : public core::state::AsyncNotifier<QList<LanPeerInfo>> {
 public:
  static constexpr core::async::Duration kInitialReconnectDelay{5000};
  static constexpr core::async::Duration kMaxReconnectDelay{60000};

  LanPeersNotifier();
  QCoro::Task<QList<LanPeerInfo>> build() override;
  void sessionEnded() override { peers_.clear(); }
  // A new stream and a fallback listing; completes once that listing was applied or dropped.
  QCoro::Task<void> refresh();

  // The wait of the reopen scheduled last.
  [[nodiscard]] core::async::Duration reconnectDelay() const { return reopens_.lastWait(); }
  [[nodiscard]] bool reconnectPending() const { return reopens_.waiting(); }
  [[nodiscard]] bool hasStopped() const { return reopens_.ended(); }

 private:
  // A reopen: the stream again, and in a new row (the retry, the node agent back) the peers read
  // again; nothing while a refresh runs, which opens its own.
  void reopen(const core::connection::StreamKey& key);
  std::uint64_t startStream(const core::connection::StreamKey& key);
  void onEvent(std::uint64_t generation, const LanPeerEvent& event);
  void onBroken(std::uint64_t generation, core::paging::ReopenCause cause);
  QCoro::Task<void> loadFallback(std::uint64_t generation);
  QCoro::Task<QList<LanPeerInfo>> listOrEmpty();
  void scheduleReconnect(core::paging::ReopenCause cause);
  void dispose();
  void publish(QList<LanPeerInfo> peers);

  core::async::Subscription subscription_;
  QList<LanPeerInfo> peers_;
  std::uint64_t generation_ = 0;
  // The next opening is the build's or a refresh's own, and the generation it opened.
  bool openDirectly_ = false;
  std::uint64_t openedGeneration_ = 0;
  std::uint64_t eventGeneration_ = 0;
  core::connection::WatchReopener reopens_;
  core::paging::WatchEndNotice endNotice_;
  std::shared_ptr<LanNodesGateway> gateway_;
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<LanPeersNotifier> lanPeersProvider;

// One page of the directory per key; dropped once nothing watches it.
extern const core::state::Family<core::state::FutureProvider<LanPeerQueryResult>, LanPeerQuery> lanPeerQueryProvider;

// Read anew whenever a screen starts watching it after none did.
extern const core::state::FutureProvider<NetworkStatusInfo> lanNetworkStatusProvider;
// One listing of the peers (not followed); none signed out.
extern const core::state::FutureProvider<QList<LanPeerInfo>> lanPeerListProvider;

inline constexpr char kPeerNotFound[] = "not_found";

struct PeerSearchState final {
  bool isSearching = false;
  QString query;
  PeerSearchMode mode = PeerSearchMode::local;
  std::optional<QList<LanPeerInfo>> results;
  std::optional<QString> errorMsg;  // kPeerNotFound, or a public failure message

  // Neither results nor message; the query and mode stay.
  [[nodiscard]] PeerSearchState clearResults() const {
    PeerSearchState s;
    s.query = query;
    s.mode = mode;
    return s;
  }
  bool operator==(const PeerSearchState&) const = default;
};

// A whole IPv4 address (groups not range-tested) with an optional port.
[[nodiscard]] bool looksLikeIpv4Address(const QString& text);

class PeerSearchNotifier final : public core::state::Notifier<PeerSearchState> {
 public:
  // A search and its results belong to the session: a sign-out clears them and drops an answer
  // still on its way; signed out nothing is searched.
  PeerSearchState build() override;
  // An address searches in the chosen mode, anything else by node id in local mode.
  QCoro::Task<void> search(QString text);
  void setMode(PeerSearchMode mode);
  void clear() { setState(state().clearResults()); }

 private:
  core::async::Lifetime lifetime_;
};

extern const core::state::NotifierProvider<PeerSearchNotifier> peerSearchProvider;

// The nickname this user gave one peer: one store per node id, shared by every dialog that sets
// it (core/state/record_store.h). Read from the peer list; a dialog that opens on the peer as
// listed seeds it. The node agent answers no record: a nickname it took is the one asked.
class PeerNicknameStore final : public core::state::RecordStore<QString> {
 public:
  explicit PeerNicknameStore(QString nodeId) : nodeId_(std::move(nodeId)) {}

 protected:
  QCoro::Task<QString> readRecord() override;
  QCoro::Task<QString> writeRecord(QString nickname) override;

 private:
  QString nodeId_;
};

extern const core::state::Family<core::state::NotifierProvider<PeerNicknameStore>, QString> peerNicknameProvider;

}  // namespace features::lan_sharing
