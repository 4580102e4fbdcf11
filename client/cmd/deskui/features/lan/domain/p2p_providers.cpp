/*
 * Feeds the LAN pages with the node's live status, the relay endpoints, the space policies, access
 * rules, remote listings and download jobs. The status notifier opens its stream only through its
 * reopener: restart() runs the open hook, the hook calls init(), and a break goes to
 * scheduleReconnect(), which waits for the next opening or tells the user. The record stores
 * supply reads, writes and the test of whether an answer holds what was asked, and leave the
 * sequencing to their base class. The gateway calls sit in free coroutines that own their
 * arguments.
 */
#include "features/lan/domain/p2p_providers.h"

#include "core/async/completer.h"
#include "core/state/record_list.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/lan_watch_reopens.h"

#include <algorithm>
#include <utility>

namespace features::lan_sharing {

using core::state::AsyncValue;

P2PStatusNotifier::P2PStatusNotifier() : reopens_(lanWatchReopener(QStringLiteral("WatchP2PStatus"))) {}

QCoro::Task<P2PStatus> P2PStatusNotifier::build() {
  gateway_ = ref().watch(p2pMonitorServiceProvider);
  // Cancels the stream and the pending wait together; with only one of them stopped, the other
  // could still bring a status or open a new stream.
  ref().onDispose([this] {
    subscription_.cancel();
    reopens_.stop();
  });
  const auto alive = lifetime_.token();
  startLanWatchReopens(ref(), reopens_, endNotice_, alive, [this](const core::connection::StreamKey& key) {
    // The flag is consumed by the first opening, which hands its task to build(); each later
    // opening finds it false and publishes through reopen() instead.
    if (std::exchange(building_, false)) {
      first_.emplace(init(key));
      return;
    }
    reopen(key);
  });
  // The build's own opening: its first status is the build's value.
  building_ = true;
  // The open hook has to run inside this call: the flag is cleared on the next line, and first_ is
  // read right after it.
  reopens_.restart();
  building_ = false;
  if (!first_) co_return P2PStatus{};
  // The task is moved out and the member emptied before the await, so first_ holds nothing stale
  // when a later build checks it.
  auto first = std::move(*first_);
  first_.reset();
  co_return co_await std::move(first);
}

// The key is used before the first suspension, while the hook that was handed it runs.
QCoro::Task<P2PStatus> P2PStatusNotifier::init(const core::connection::StreamKey& key) {
  reopens_.opened();
  // Drops the previous stream before the new one is listened to, so two streams never feed the
  // state at once.
  subscription_.cancel();
  const auto alive = lifetime_.token();
  // Shared by the three callbacks and this coroutine, since the callbacks can run long after the
  // wait below has ended.
  auto first = std::make_shared<core::async::Completer<P2PStatus>>();
  try {
    auto stream = gateway_->watchP2PStatus(key);
    subscription_ = stream.listen(
        [this, alive, first](const P2PStatus& status) {
          if (!alive) return;
          reopens_.delivered();
          // The first status only ends the wait; build() or reopen() publishes it. Later ones are
          // set directly, so a stream sending A, B, C passes A through the completer and B and C
          // through setState().
          if (!first->isCompleted()) {
            first->complete(status);
            return;
          }
          setState(AsyncValue<P2PStatus>::data(status));
        },
        [this, alive, first](std::exception_ptr) {
          if (!alive) return;
          // Ends the wait of a stream that breaks before its first status; without this, init()
          // would stay suspended and a build would keep loading.
          first->complete(P2PStatus{});
          scheduleReconnect(core::paging::ReopenCause::failed);
        },
        [this, alive, first] {
          if (!alive) return;
          first->complete(P2PStatus{});
          scheduleReconnect(core::paging::ReopenCause::ended);
        });
  } catch (...) {
    // A failed start is retried like a broken stream, until the row ends.
    scheduleReconnect(core::paging::ReopenCause::failed);
    co_return P2PStatus{};
  }
  co_return co_await first->wait();
}

void P2PStatusNotifier::reopen(const core::connection::StreamKey& key) {
  // The lambda captures nothing because the closure dies at the end of this statement while its
  // coroutine may still be suspended; parameters are kept in the coroutine's frame. init() is
  // called as an argument, so it uses the key while the hook still runs. `self` is touched only
  // after the token is tested.
  [](P2PStatusNotifier* self, core::async::LifetimeToken alive, QCoro::Task<P2PStatus> opened) -> QCoro::Task<void> {
    auto status = co_await std::move(opened);
    if (alive) self->setState(AsyncValue<P2PStatus>::data(std::move(status)));
  }(this, lifetime_.token(), init(key));
}

void P2PStatusNotifier::scheduleReconnect(core::paging::ReopenCause cause) {
  // A failure comes back only when the row is over; otherwise the reopener has taken the break and
  // there is nothing to tell.
  if (const auto failure = reopens_.reopen(cause)) {
    tellLanWatchEnded(ref(), endNotice_, failure, [this, alive = lifetime_.token()] {
      // The notice can outlast the row it reports, so the retry restarts only a row that is still
      // ended and leaves a running one alone.
      if (alive && reopens_.ended()) reopens_.restart();
    });
  }
}

namespace {

QCoro::Task<QList<P2PEndpoint>> readRelayEndpoints(std::shared_ptr<P2PEndpointGateway> service) {
  co_return co_await service->listEndpoints();
}

const auto endpointIdOf = [](const P2PEndpoint& e) { return e.id; };
// Only the switch is compared: an endpoint whose label or priority differs is not a change to
// send.
const auto sameEndpointSwitch = [](const P2PEndpoint& a, const P2PEndpoint& b) { return a.enabled == b.enabled; };

// Only the endpoints the user switched, then the list as it now is.
QCoro::Task<QList<P2PEndpoint>> writeRelaySwitches(std::shared_ptr<P2PEndpointGateway> service, QList<P2PEndpoint> switched) {
  // Sent one after another, so a call that throws leaves the later ones unsent while the earlier
  // ones stand. With two endpoints switched out of five, this makes two calls and then one read.
  for (const auto& endpoint : switched) co_await service->setEndpointEnabled(endpoint.id, endpoint.enabled);
  co_return co_await service->listEndpoints();
}

}  // namespace

QCoro::Task<QList<P2PEndpoint>> P2PRelayEndpointsStore::readRecord() {
  return readRelayEndpoints(ref().read(p2pEndpointServiceProvider));
}

QCoro::Task<QList<P2PEndpoint>> P2PRelayEndpointsStore::writeRecord(QList<P2PEndpoint> endpoints) {
  // The comparison is with the stored list, not the shown one, which may already carry the user's
  // change.
  return writeRelaySwitches(
      ref().read(p2pEndpointServiceProvider),
      core::state::changedItems(record().stored.value_or(QList<P2PEndpoint>{}), endpoints, endpointIdOf, sameEndpointSwitch));
}

bool P2PRelayEndpointsStore::holdsChanges(const QList<P2PEndpoint>& basis, const QList<P2PEndpoint>& asked,
                                          const QList<P2PEndpoint>& answer) const {
  return core::state::refusedItems(basis, asked, answer, endpointIdOf, sameEndpointSwitch).isEmpty();
}

core::state::AsyncValue<QList<P2PEndpoint>> P2PRelayEndpointsStore::present(
    const core::state::RecordState<QList<P2PEndpoint>>& record) const {
  using Value = core::state::AsyncValue<QList<P2PEndpoint>>;
  // The order matters: out of scope gives an empty list, a running read keeps the previous list
  // inside the loading value, and a read error shows only when there is no list to show. With
  // neither list nor error, the value is loading.
  if (outOfScope()) return Value::data({});
  const auto& shown = record.shown();
  if (record.reading) return shown ? Value::loading().copyWithPrevious(Value::data(*shown), true) : Value::loading();
  if (record.readError && !shown) return Value::error(*record.readError);
  return shown ? Value::data(*shown) : Value::loading();
}

const core::state::NotifierProvider<P2PRelayEndpointsStore> p2pRelayEndpointsProvider({.name = "p2pRelayEndpointsProvider"});

namespace {

QCoro::Task<SpaceCapabilityPolicy> readSpacePolicy(std::shared_ptr<SpacePolicyGateway> service, QString spaceId) {
  co_return co_await service->getPolicy(std::move(spaceId));
}

QCoro::Task<SpaceCapabilityPolicy> writeSpacePolicy(std::shared_ptr<SpacePolicyGateway> service,
                                                    SpaceCapabilityPolicy policy) {
  co_return co_await service->setPolicy(std::move(policy));
}

QCoro::Task<P2PSpacePolicy> readP2PSpacePolicy(std::shared_ptr<P2PSpacePolicyGateway> service, QString spaceId) {
  co_return co_await service->getPolicy(std::move(spaceId));
}

QCoro::Task<P2PSpacePolicy> writeP2PSpacePolicy(std::shared_ptr<P2PSpacePolicyGateway> service, P2PSpacePolicy policy) {
  co_return co_await service->setPolicy(std::move(policy));
}

}  // namespace

QCoro::Task<SpaceCapabilityPolicy> SpacePolicyStore::readRecord() {
  return readSpacePolicy(ref().read(spacePolicyServiceProvider), spaceId_);
}

QCoro::Task<SpaceCapabilityPolicy> SpacePolicyStore::writeRecord(SpaceCapabilityPolicy policy) {
  // The store's own id replaces the caller's, so a policy built on an answer with an empty id is
  // still written to this space.
  policy.spaceId = spaceId_;
  return writeSpacePolicy(ref().read(spacePolicyServiceProvider), std::move(policy));
}

bool SpacePolicyStore::holds(const SpaceCapabilityPolicy& asked, const SpaceCapabilityPolicy& answer) const {
  // The id is levelled first, then the defaulted equality compares everything else, so a switch
  // added to the struct is checked without a change here.
  auto kept = answer;
  kept.spaceId = asked.spaceId;
  return kept == asked;
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyStore::readRecord() {
  return readP2PSpacePolicy(ref().read(p2pSpacePolicyServiceProvider), spaceId_);
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyStore::writeRecord(P2PSpacePolicy policy) {
  // As for the capability policy, the write goes to this store's space whatever id the argument
  // carries.
  policy.spaceId = spaceId_;
  return writeP2PSpacePolicy(ref().read(p2pSpacePolicyServiceProvider), std::move(policy));
}

bool P2PSpacePolicyStore::holds(const P2PSpacePolicy& asked, const P2PSpacePolicy& answer) const {
  auto kept = answer;
  kept.spaceId = asked.spaceId;
  return kept == asked;
}

const core::state::Family<core::state::NotifierProvider<SpacePolicyStore>, QString> spacePolicyProvider(
    {.name = "spacePolicyProvider"});

const core::state::Family<core::state::NotifierProvider<P2PSpacePolicyStore>, QString> p2pSpacePolicyProvider(
    {.name = "p2pSpacePolicyProvider"});

const core::state::Provider<core::state::RecordState<SpaceCapabilityPolicy>> activeSpacePolicyProvider(
    [](core::state::Ref& ref) {
      // The id picks the store, so a new active space moves this provider to another store; an
      // empty id picks one whose scope is empty and which reads nothing.
      const QString spaceId = ref.watch(identity::activeSpaceIdProvider);
      return ref.watch(spacePolicyProvider(spaceId));
    },
    {.name = "activeSpacePolicyProvider"});

const core::state::FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<PeerAccessControlRecord>> {
      auto repository = ref.watch(peerAccessControlRepositoryProvider);
      co_return co_await repository->list();
    },
    {.name = "peerAccessControlListProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<RemoteDirectoryResult>, BrowseParams> remoteBrowseProvider(
    [](core::state::Ref& ref, const BrowseParams& params) -> QCoro::Task<RemoteDirectoryResult> {
      auto service = ref.watch(lanRemoteBrowserServiceProvider);
      co_return co_await service->listDirectory(params.peerId, params.peerName, params.path, params.shareId);
    },
    {.name = "remoteBrowseProvider", .sessionScoped = true});

QCoro::Task<QString> LanDownloadActions::startDownload(QString outputDir, QString peerId, QString peerName,
                                                       bool isDirectory, QString remotePath, QString shareId) {
  // The local copy keeps the gateway alive in the coroutine's frame even if this object is
  // destroyed during the await; no member is used after it.
  auto transfer = transfer_;
  const auto result = co_await transfer->createDownloadJob(std::move(outputDir), std::move(peerId), std::move(peerName),
                                                           isDirectory, std::move(remotePath), std::move(shareId));
  co_return result.jobId;
}

const core::state::Provider<std::shared_ptr<LanDownloadActions>> lanDownloadActionsProvider(
    [](core::state::Ref& ref) { return std::make_shared<LanDownloadActions>(ref.watch(lanTransferServiceProvider)); },
    {.name = "lanDownloadActionsProvider"});

}  // namespace features::lan_sharing

namespace features::lan_sharing {

const core::state::AsyncNotifierProvider<P2PStatusNotifier> p2pStatusProvider(
    {.name = "p2pStatusProvider", .sessionScoped = true});

}  // namespace features::lan_sharing
