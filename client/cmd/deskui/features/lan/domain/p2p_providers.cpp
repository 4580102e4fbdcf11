#include "features/lan/domain/p2p_providers.h"

#include "core/async/completer.h"
#include "core/connection/connection_providers.h"
#include "core/services/session_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/lan_watch_reopens.h"

#include <algorithm>

namespace features::lan_sharing {

using core::state::AsyncValue;

P2PStatusNotifier::P2PStatusNotifier() : reopens_(QStringLiteral("WatchP2PStatus"), kLanWatchReopens) {}

QCoro::Task<P2PStatus> P2PStatusNotifier::build() {
  gateway_ = ref().watch(p2pMonitorServiceProvider);
  reopens_.reset();
  ref().onDispose([this] {
    subscription_.cancel();
    reconnect_.cancel();
  });
  // The status is watched in a session only: a sign-out ends the watch and clears it.
  if (!core::services::followSession(ref())) co_return P2PStatus{};
  core::connection::followNodeAgentReturns(ref(), [this, alive = lifetime_.token()] {
    if (alive) restart();
  });
  co_return co_await init();
}

QCoro::Task<P2PStatus> P2PStatusNotifier::init() {
  // The waits are longer than the policy's: the clean stretch counts from this attempt.
  reopens_.opened();
  subscription_.cancel();
  const auto alive = lifetime_.token();
  auto first = std::make_shared<core::async::Completer<P2PStatus>>();
  try {
    auto stream = gateway_->watchP2PStatus();
    subscription_ = stream.listen(
        [this, alive, first](const P2PStatus& status) {
          if (!alive) return;
          if (!first->isCompleted()) {
            first->complete(status);
            return;
          }
          setState(AsyncValue<P2PStatus>::data(status));
        },
        [this, alive, first](std::exception_ptr) {
          if (!alive) return;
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

void P2PStatusNotifier::restart() {
  reopens_.reset();
  reconnect_.cancel();
  const auto alive = lifetime_.token();
  [](P2PStatusNotifier* self, core::async::LifetimeToken alive) -> QCoro::Task<void> {
    auto status = co_await self->init();
    if (alive) self->setState(AsyncValue<P2PStatus>::data(std::move(status)));
  }(this, alive);
}

void P2PStatusNotifier::scheduleReconnect(core::paging::ReopenCause cause) {
  reconnect_.cancel();
  if (reopens_.ended()) {
    return;
  }
  auto wait = kInitialReconnectDelay;
  if (const auto failure = reopens_.tryNext(cause, wait)) {
    tellLanWatchEnded(ref(), failure, [this, alive = lifetime_.token()] {
      if (alive && reopens_.ended()) restart();
    });
    return;
  }
  delay_ = wait;
  const auto alive = lifetime_.token();
  reconnect_ = core::async::singleShot(delay_, [this, alive] {
    if (!alive) return;
    [](P2PStatusNotifier* self, core::async::LifetimeToken alive) -> QCoro::Task<void> {
      auto status = co_await self->init();
      if (alive) self->setState(AsyncValue<P2PStatus>::data(std::move(status)));
    }(this, alive);
  });
}

const core::state::FutureProvider<QList<P2PEndpoint>> p2pRelayEndpointsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<P2PEndpoint>> {
      auto service = ref.watch(p2pEndpointServiceProvider);
      if (!core::services::followSession(ref)) co_return QList<P2PEndpoint>{};
      co_return co_await service->listEndpoints();
    },
    {.name = "p2pRelayEndpointsProvider"});

const core::state::Family<core::state::FutureProvider<SpaceCapabilityPolicy>, QString> spacePolicyProvider(
    [](core::state::Ref& ref, const QString& spaceId) -> QCoro::Task<SpaceCapabilityPolicy> {
      auto service = ref.watch(spacePolicyServiceProvider);
      if (!core::services::followSession(ref)) co_return SpaceCapabilityPolicy{};
      co_return co_await service->getPolicy(spaceId);
    },
    {.name = "spacePolicyProvider"});

const core::state::Family<core::state::FutureProvider<P2PSpacePolicy>, QString> p2pSpacePolicyProvider(
    [](core::state::Ref& ref, const QString& spaceId) -> QCoro::Task<P2PSpacePolicy> {
      auto service = ref.watch(p2pSpacePolicyServiceProvider);
      if (!core::services::followSession(ref)) co_return P2PSpacePolicy{};
      co_return co_await service->getPolicy(spaceId);
    },
    {.name = "p2pSpacePolicyProvider"});

const core::state::Provider<AsyncValue<SpaceCapabilityPolicy>> activeSpacePolicyProvider(
    [](core::state::Ref& ref) {
      const QString spaceId = ref.watch(identity::activeSpaceIdProvider);
      return ref.watch(spacePolicyProvider(spaceId));
    },
    {.name = "activeSpacePolicyProvider"});

const core::state::FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<PeerAccessControlRecord>> {
      auto repository = ref.watch(peerAccessControlRepositoryProvider);
      if (!core::services::followSession(ref)) co_return QList<PeerAccessControlRecord>{};
      co_return co_await repository->list();
    },
    {.name = "peerAccessControlListProvider"});

const core::state::Family<core::state::FutureProvider<RemoteDirectoryResult>, BrowseParams> remoteBrowseProvider(
    [](core::state::Ref& ref, const BrowseParams& params) -> QCoro::Task<RemoteDirectoryResult> {
      auto service = ref.watch(lanRemoteBrowserServiceProvider);
      if (!core::services::followSession(ref)) co_return RemoteDirectoryResult{};
      co_return co_await service->listDirectory(params.peerId, params.peerName, params.path, params.shareId);
    },
    {.name = "remoteBrowseProvider"});

QCoro::Task<QString> LanDownloadActions::startDownload(QString outputDir, QString peerId, QString peerName,
                                                       bool isDirectory, QString remotePath, QString shareId) {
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

const core::state::AsyncNotifierProvider<P2PStatusNotifier> p2pStatusProvider({.name = "p2pStatusProvider"});

}  // namespace features::lan_sharing
