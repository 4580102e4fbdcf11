#include "features/lan/domain/p2p_providers.h"

#include "core/async/completer.h"
#include "core/services/session_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/lan_watch_reopens.h"

#include <algorithm>

namespace features::lan_sharing {

using core::state::AsyncValue;

P2PStatusNotifier::P2PStatusNotifier() : reopens_(lanWatchReopener(QStringLiteral("WatchP2PStatus"))) {}

QCoro::Task<P2PStatus> P2PStatusNotifier::build() {
  gateway_ = ref().watch(p2pMonitorServiceProvider);
  ref().onDispose([this] {
    subscription_.cancel();
    reopens_.stop();
  });
  // The status is watched in a session only: a sign-out ends the watch and clears it.
  if (!core::services::followSession(ref())) {
    reopens_.stop();
    co_return P2PStatus{};
  }
  const auto alive = lifetime_.token();
  startLanWatchReopens(ref(), reopens_, endNotice_, alive,
                       [this](const core::connection::StreamKey& key) { reopen(key); });
  co_return co_await reopens_.restartWith([this](const core::connection::StreamKey& key) { return init(key); });
}

QCoro::Task<P2PStatus> P2PStatusNotifier::init(core::connection::StreamKey key) {
  reopens_.opened();
  subscription_.cancel();
  const auto alive = lifetime_.token();
  auto first = std::make_shared<core::async::Completer<P2PStatus>>();
  try {
    auto stream = gateway_->watchP2PStatus(key);
    subscription_ = stream.listen(
        [this, alive, first](const P2PStatus& status) {
          if (!alive) return;
          reopens_.delivered();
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

void P2PStatusNotifier::reopen(const core::connection::StreamKey& key) {
  [](P2PStatusNotifier* self, core::async::LifetimeToken alive, core::connection::StreamKey key) -> QCoro::Task<void> {
    auto status = co_await self->init(key);
    if (alive) self->setState(AsyncValue<P2PStatus>::data(std::move(status)));
  }(this, lifetime_.token(), key);
}

void P2PStatusNotifier::scheduleReconnect(core::paging::ReopenCause cause) {
  if (const auto failure = reopens_.reopen(cause)) {
    tellLanWatchEnded(ref(), endNotice_, failure, [this, alive = lifetime_.token()] {
      if (alive && reopens_.ended()) reopens_.restart();
    });
  }
}

const core::state::FutureProvider<QList<P2PEndpoint>> p2pRelayEndpointsProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<P2PEndpoint>> {
      auto service = ref.watch(p2pEndpointServiceProvider);
      if (!core::services::followSession(ref)) co_return QList<P2PEndpoint>{};
      co_return co_await service->listEndpoints();
    },
    {.name = "p2pRelayEndpointsProvider"});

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
  policy.spaceId = spaceId_;
  return writeSpacePolicy(ref().read(spacePolicyServiceProvider), std::move(policy));
}

bool SpacePolicyStore::holds(const SpaceCapabilityPolicy& asked, const SpaceCapabilityPolicy& answer) const {
  auto kept = answer;
  kept.spaceId = asked.spaceId;
  return kept == asked;
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyStore::readRecord() {
  return readP2PSpacePolicy(ref().read(p2pSpacePolicyServiceProvider), spaceId_);
}

QCoro::Task<P2PSpacePolicy> P2PSpacePolicyStore::writeRecord(P2PSpacePolicy policy) {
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
