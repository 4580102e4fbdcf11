/*
 * Keeps the live peer list, runs the peer search, reads and writes peer nicknames, and defines the
 * providers that offer these to the screens. The live list comes from a watch whose events are
 * folded into the last known peers; when the watch breaks, a plain listing stands in while a
 * reopening is arranged. Each opening of the watch takes a new generation number, and whatever
 * arrives later, be it an event, a failure or a listing, is dropped when its number is no longer
 * the current one.
 */
#include "features/lan/domain/lan_peers_providers.h"

#include "core/services/public_failure.h"
#include "core/services/session_scope.h"
#include "core/services/state_error.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_watch_reopens.h"
#include "core/utils/text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace features::lan_sharing {

using core::state::AsyncValue;

QString lanFailureText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const LanServiceRefusal& refusal) {
    return refusal.message();
  } catch (...) {
  }
  // Any other exception lands here; the rethrow above serves only to find out the type.
  return core::services::publicErrorMessage(error);
}

LanPeersNotifier::LanPeersNotifier() : reopens_(lanWatchReopener(QStringLiteral("WatchPeers"))) {}

QCoro::Task<QList<LanPeerInfo>> LanPeersNotifier::build() {
  gateway_ = ref().watch(lanNodesServiceProvider);
  ref().onDispose([this] { dispose(); });
  const auto alive = lifetime_.token();
  startLanWatchReopens(ref(), reopens_, endNotice_, alive,
                       [this](const core::connection::StreamKey& key) { reopen(key); });
  // The flag tells reopen() that this opening was asked for here. It is lowered again even if
  // restart() opened nothing, or a later automatic reopening would be taken for this one.
  openDirectly_ = true;
  reopens_.restart();
  openDirectly_ = false;
  // Does not wait for the node agent: the watch's events are published over this value as they
  // come.
  co_return peers_;
}

void LanPeersNotifier::dispose() {
  // Makes callbacks and listings still under way stale, so that none publishes after the disposal.
  ++generation_;
  subscription_.cancel();
  reopens_.stop();
}

void LanPeersNotifier::reopen(const core::connection::StreamKey& key) {
  if (std::exchange(openDirectly_, false)) {
    // The build's or a refresh's own opening: they read the peers themselves.
    openedGeneration_ = startStream(key);
    return;
  }
  if (state().isLoading()) {
    return;
  }
  // Read before startStream(), which reports the opening to the same reopener.
  const bool newRow = reopens_.policy().reopens() == 0;
  const auto generation = startStream(key);
  if (newRow) {
    // The peers read again from the node agent that is back.
    loadFallback(generation);
  }
}

// peers_ and the state change together, because the next event is applied to peers_ and not to the
// state.
void LanPeersNotifier::publish(QList<LanPeerInfo> peers) {
  peers_ = std::move(peers);
  setState(AsyncValue<QList<LanPeerInfo>>::data(peers_));
}

std::uint64_t LanPeersNotifier::startStream(const core::connection::StreamKey& key) {
  reopens_.opened();
  subscription_.cancel();
  // Raised before the stream is opened, so that a failure to open also counts as this generation.
  // If this one is 5, an event still queued from watch 4 is ignored in onEvent().
  const std::uint64_t generation = ++generation_;
  const auto alive = lifetime_.token();
  try {
    auto stream = gateway_->watchPeers(key);
    subscription_ = stream.listen(
        [this, alive, generation](const LanPeerEvent& event) {
          if (alive) onEvent(generation, event);
        },
        [this, alive, generation](std::exception_ptr) {
          if (alive) onBroken(generation, core::paging::ReopenCause::failed);
        },
        [this, alive, generation] {
          if (alive) onBroken(generation, core::paging::ReopenCause::ended);
        });
  } catch (...) {
    // Started before the node agent had a channel: list what can be listed and try again later,
    // so that the list does not stay empty once the connection comes up.
    loadFallback(generation);
    scheduleReconnect(core::paging::ReopenCause::failed);
  }
  return generation;
}

void LanPeersNotifier::onEvent(std::uint64_t generation, const LanPeerEvent& event) {
  if (generation != generation_) {
    return;
  }
  // Records that this watch has delivered, so that a slower listing of the same generation does
  // not overwrite newer events.
  eventGeneration_ = generation;
  reopens_.delivered();
  publish(applyPeerEvent(peers_, event));
}

void LanPeersNotifier::onBroken(std::uint64_t generation, core::paging::ReopenCause cause) {
  if (generation != generation_) {
    return;
  }
  // A watch that had already delivered keeps its last list, since loadFallback() then drops the
  // listing; one that broke before its first event gets the listing.
  loadFallback(generation);
  scheduleReconnect(cause);
}

QCoro::Task<QList<LanPeerInfo>> LanPeersNotifier::listOrEmpty() {
  // The copy in the coroutine keeps the gateway alive across the await, even when a rebuild
  // replaces the member meanwhile.
  auto gateway = gateway_;
  try {
    co_return co_await gateway->listPeers();
  } catch (...) {
    // The fallback of a broken watch: no peers are known until the watch reopens (5 s to 60 s).
    co_return QList<LanPeerInfo>();
  }
}

QCoro::Task<void> LanPeersNotifier::loadFallback(std::uint64_t generation) {
  const auto alive = lifetime_.token();
  auto listed = co_await listOrEmpty();
  // The token is tested first, as the notifier may be gone after the await and the other operands
  // read its members.
  if (!alive || generation != generation_ || eventGeneration_ == generation) {
    co_return;
  }
  publish(std::move(listed));
}

void LanPeersNotifier::scheduleReconnect(core::paging::ReopenCause cause) {
  if (const auto failure = reopens_.reopen(cause)) {
    tellLanWatchEnded(ref(), endNotice_, failure, [this, alive = lifetime_.token()] {
      // The notice can be used late, so the watch is restarted only if it is still ended; one that
      // runs again is left alone.
      if (alive && reopens_.ended()) reopens_.restart();
    });
  }
}

QCoro::Task<void> LanPeersNotifier::refresh() {
  if (!signedIn()) co_return;
  const auto alive = lifetime_.token();
  setState(AsyncValue<QList<LanPeerInfo>>::loading().copyWithPrevious(state(), false));
  openDirectly_ = true;
  openedGeneration_ = 0;
  // With the flag up, reopen() starts the stream and leaves its number in openedGeneration_, which
  // tells below whether this refresh is still the latest opening.
  reopens_.restart();
  openDirectly_ = false;
  const std::uint64_t generation = openedGeneration_;
  auto listed = co_await listOrEmpty();
  if (!alive || generation != generation_) {
    co_return;
  }
  // If this opening is 7 and an event of watch 7 came during the listing, eventGeneration_ is 7
  // too: the event's list is newer, so the listing is dropped and peers_ published.
  if (eventGeneration_ != generation) {
    publish(std::move(listed));
  } else {
    publish(peers_);
  }
}

// The whole query is the key, so each page token has its own entry and turning a page does not
// replace the one before.
const core::state::Family<core::state::FutureProvider<LanPeerQueryResult>, LanPeerQuery> lanPeerQueryProvider(
    [](core::state::Ref& ref, const LanPeerQuery& query) -> QCoro::Task<LanPeerQueryResult> {
      auto gateway = ref.watch(lanNodesServiceProvider);
      co_return co_await gateway->queryPeers(query.spaceId, query.view, query.query, query.pageToken);
    },
    {.name = "lanPeerQueryProvider", .autoDispose = true, .sessionScoped = true});

const core::state::FutureProvider<NetworkStatusInfo> lanNetworkStatusProvider(
    [](core::state::Ref& ref) -> QCoro::Task<NetworkStatusInfo> {
      auto gateway = ref.watch(networkStatusServiceProvider);
      co_return co_await gateway->getStatus();
    },
    {.name = "lanNetworkStatusProvider", .autoDispose = true, .sessionScoped = true});

// A single listing without a watch; unlike listOrEmpty(), it lets a failure reach the screen.
const core::state::FutureProvider<QList<LanPeerInfo>> lanPeerListProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<LanPeerInfo>> {
      auto gateway = ref.watch(lanNodesServiceProvider);
      co_return co_await gateway->listPeers();
    },
    {.name = "lanPeerListProvider", .autoDispose = true, .sessionScoped = true});

bool looksLikeIpv4Address(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}(:\\d+)?$"));
  // \d of the pattern means ASCII digits here, as the search box expects.
  for (const QChar c : text) {
    if (c.isDigit() && c.unicode() > 127) {
      return false;
    }
  }
  return pattern.match(text).hasMatch();
}

PeerSearchState PeerSearchNotifier::build() { return {}; }

// Starts no search and leaves the results; the mode counts from the next search on.
void PeerSearchNotifier::setMode(PeerSearchMode mode) {
  auto next = state();
  next.mode = mode;
  setState(next);
}

QCoro::Task<void> PeerSearchNotifier::search(QString text) {
  const QString trimmed = core::utils::trimmed(text);
  if (!signedIn()) co_return;
  if (trimmed.isEmpty()) {
    setState(state().clearResults());
    co_return;
  }
  auto starting = state();
  starting.isSearching = true;
  starting.query = trimmed;
  starting.errorMsg.reset();
  setState(starting);
  const bool byAddress = looksLikeIpv4Address(trimmed);
  const PeerSearchMode mode = byAddress ? starting.mode : PeerSearchMode::local;
  const auto alive = lifetime_.token();
  const auto asked = token();
  auto gateway = ref().read(lanNodesServiceProvider);
  try {
    const auto found = co_await gateway->searchPeers(mode, byAddress ? trimmed : QString(),
                                                     byAddress ? QString() : trimmed);
    if (!alive || !asked.isCurrent()) co_return;
    // The state is read anew instead of reusing the one from before the await, so a setMode() made
    // during the search is not undone.
    auto next = state();
    next.isSearching = false;
    next.results = found.peers;
    next.errorMsg = found.peers.isEmpty() ? std::optional<QString>(QString::fromLatin1(kPeerNotFound)) : std::nullopt;
    setState(next);
  } catch (...) {
    if (!alive || !asked.isCurrent()) co_return;
    auto next = state();
    next.isSearching = false;
    // Only the error and the searching flag change; results of an earlier search stay in the
    // state.
    next.errorMsg = core::services::publicErrorMessage(std::current_exception());
    setState(next);
  }
}

}  // namespace features::lan_sharing

namespace features::lan_sharing {

namespace {

// The arguments are taken by value because the coroutine outlives the call that started it; it
// uses nothing of the store after a suspension.
QCoro::Task<QString> readPeerNickname(std::shared_ptr<LanNodesGateway> nodes, QString nodeId) {
  const auto peers = co_await nodes->listPeers();
  for (const auto& peer : peers) {
    if (peer.peerId == nodeId) co_return peer.nickname;
  }
  // Thrown rather than answered with an empty text, which would look like a listed peer without a
  // nickname.
  throw core::services::StateError(QStringLiteral("peer not listed"));
}

QCoro::Task<QString> writePeerNickname(std::shared_ptr<lan::LanGlobalConfigGateway> config, QString nodeId,
                                       QString nickname) {
  co_await config->setPeerNickname(nodeId, nickname);
  // Answers with the nickname as sent, without reading it back; a failed write throws before this.
  co_return nickname;
}

}  // namespace

QCoro::Task<QString> PeerNicknameStore::readRecord() { return readPeerNickname(ref().read(lanNodesServiceProvider), nodeId_); }

QCoro::Task<QString> PeerNicknameStore::writeRecord(QString nickname) {
  return writePeerNickname(ref().read(lan::lanGlobalConfigServiceProvider), nodeId_, std::move(nickname));
}

const core::state::Family<core::state::NotifierProvider<PeerNicknameStore>, QString> peerNicknameProvider(
    {.name = "peerNicknameProvider"});

const core::state::AsyncNotifierProvider<LanPeersNotifier> lanPeersProvider(
    {.name = "lanPeersProvider", .sessionScoped = true});

const core::state::NotifierProvider<PeerSearchNotifier> peerSearchProvider(
    {.name = "peerSearchProvider", .sessionScoped = true});

}  // namespace features::lan_sharing
