#pragma once

// The peer-to-peer node's live status, its relay endpoints and the two per-space sharing policies.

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
#include <optional>

namespace features::lan_sharing {

// Keeps the latest status snapshot. Loading until the first snapshot of the first stream, then
// always data: a failure keeps the last snapshot or gives the default one. A broken or ended
// stream, and a stream that could not be started, is reopened on the LAN watches' schedule; a
// snapshot does not start a new row (a node agent that sends one and breaks again still reaches
// the end), only a clean stretch does.
class P2PStatusNotifier final : public core::state::AsyncNotifier<P2PStatus> {
 public:
  static constexpr core::async::Duration kInitialReconnectDelay{5000};
  static constexpr core::async::Duration kMaxReconnectDelay{60000};

  P2PStatusNotifier();
  QCoro::Task<P2PStatus> build() override;

  // The wait of the reopen scheduled last.
  [[nodiscard]] core::async::Duration reconnectDelay() const { return reopens_.lastWait(); }
  [[nodiscard]] bool reconnectPending() const { return reopens_.waiting(); }
  [[nodiscard]] bool hasStopped() const { return reopens_.ended(); }

 private:
  QCoro::Task<P2PStatus> init(const core::connection::StreamKey& key);
  // Opens the watch again and publishes its first status.
  void reopen(const core::connection::StreamKey& key);
  void scheduleReconnect(core::paging::ReopenCause cause);

  core::async::Subscription subscription_;
  core::connection::WatchReopener reopens_;
  core::paging::WatchEndNotice endNotice_;
  // The build opens the watch through its reopener, and waits for what that opening brings first.
  bool building_ = false;
  std::optional<QCoro::Task<P2PStatus>> first_;
  std::shared_ptr<P2PMonitorGateway> gateway_;
  core::async::Lifetime lifetime_;
};

extern const core::state::AsyncNotifierProvider<P2PStatusNotifier> p2pStatusProvider;

// The relay endpoints: the one store of the list (core/state/record_store.h). Read when first
// watched; an endpoint's switch is a change of the list that sends only the endpoints the user switched,
// then the list is read again (also after a failure: a call past its deadline may have been taken).
// A read that started before a switch's answer never lands over it.
class P2PRelayEndpointsStore final
    : public core::state::RecordStore<QList<P2PEndpoint>, core::state::AsyncValue<QList<P2PEndpoint>>> {
 protected:
  QCoro::Task<QList<P2PEndpoint>> readRecord() override;
  QCoro::Task<QList<P2PEndpoint>> writeRecord(QList<P2PEndpoint> endpoints) override;
  // Every switch the user set is what the list read back says; one switched elsewhere is no refusal.
  [[nodiscard]] bool holdsChanges(const QList<P2PEndpoint>& basis, const QList<P2PEndpoint>& asked,
                                  const QList<P2PEndpoint>& answer) const override;
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  [[nodiscard]] core::state::AsyncValue<QList<P2PEndpoint>> present(
      const core::state::RecordState<QList<P2PEndpoint>>& record) const override;
};

extern const core::state::NotifierProvider<P2PRelayEndpointsStore> p2pRelayEndpointsProvider;

// The two sharing policies of a space: one store per space id for the whole run, shared by every
// panel that shows them. Each is read when first watched and again after every run of writes; a
// change goes through the store (core/state/record_store.h), built on the policy as read.
class SpacePolicyStore final : public core::state::RecordStore<SpaceCapabilityPolicy> {
 public:
  explicit SpacePolicyStore(QString spaceId) : spaceId_(std::move(spaceId)) {}

 protected:
  QCoro::Task<SpaceCapabilityPolicy> readRecord() override;
  QCoro::Task<SpaceCapabilityPolicy> writeRecord(SpaceCapabilityPolicy policy) override;
  // The space's id may come back empty; the switches are what was asked.
  [[nodiscard]] bool holds(const SpaceCapabilityPolicy& asked, const SpaceCapabilityPolicy& answer) const override;
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterWrites() const override { return true; }
  // No active space (none known while the account is being confirmed): nothing to read.
  [[nodiscard]] std::optional<QString> recordScope() override {
    return spaceId_.isEmpty() ? std::nullopt : std::optional(spaceId_);
  }

 private:
  QString spaceId_;
};

class P2PSpacePolicyStore final : public core::state::RecordStore<P2PSpacePolicy> {
 public:
  explicit P2PSpacePolicyStore(QString spaceId) : spaceId_(std::move(spaceId)) {}

 protected:
  QCoro::Task<P2PSpacePolicy> readRecord() override;
  QCoro::Task<P2PSpacePolicy> writeRecord(P2PSpacePolicy policy) override;
  [[nodiscard]] bool holds(const P2PSpacePolicy& asked, const P2PSpacePolicy& answer) const override;
  [[nodiscard]] bool readsWhenBuilt() const override { return true; }
  [[nodiscard]] bool readsAfterWrites() const override { return true; }
  // No active space (none known while the account is being confirmed): nothing to read.
  [[nodiscard]] std::optional<QString> recordScope() override {
    return spaceId_.isEmpty() ? std::nullopt : std::optional(spaceId_);
  }

 private:
  QString spaceId_;
};

extern const core::state::Family<core::state::NotifierProvider<SpacePolicyStore>, QString> spacePolicyProvider;
extern const core::state::Family<core::state::NotifierProvider<P2PSpacePolicyStore>, QString> p2pSpacePolicyProvider;
// The capability policy of the active space; follows a change of the active space.
extern const core::state::Provider<core::state::RecordState<SpaceCapabilityPolicy>> activeSpacePolicyProvider;

// The access rules; cached after the page closes until invalidated.
extern const core::state::FutureProvider<QList<PeerAccessControlRecord>> peerAccessControlListProvider;

// The listing of one place of a peer's shares, cached for the whole run.
extern const core::state::Family<core::state::FutureProvider<RemoteDirectoryResult>, BrowseParams> remoteBrowseProvider;

// Starts download jobs; holds no state.
class LanDownloadActions final {
 public:
  explicit LanDownloadActions(std::shared_ptr<LanTransferGateway> transfer) : transfer_(std::move(transfer)) {}
  // A directory keeps its structure; answers the job id.
  QCoro::Task<QString> startDownload(QString outputDir, QString peerId, QString peerName, bool isDirectory,
                                     QString remotePath, QString shareId);

 private:
  std::shared_ptr<LanTransferGateway> transfer_;
};

extern const core::state::Provider<std::shared_ptr<LanDownloadActions>> lanDownloadActionsProvider;

}  // namespace features::lan_sharing
