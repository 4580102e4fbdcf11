#pragma once

// The state of the LAN analysis asset sync tab: the eligible peers and their search, the selected
// peer and scope, the comparison per (peer, space, language, scope), and the one operation state of
// pulls and syncs with its busy flag, last event and conflict policy.

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <optional>

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/text_analysis/domain/lan_analysis_asset_sync.h"

namespace features::text_analysis {

extern const core::state::Provider<LanAnalysisAssetSyncClient*> lanAnalysisAssetSyncServiceProvider;

// Invalidates the dictionary, stopword and synonym lists of a language and space once a pull or
// sync changed them. The lists belong to another feature: the app overrides this in its root
// scope; the default does nothing.
using AnalysisVocabularyRefresh =
    std::function<void(core::state::ProviderContainer& container, const QString& language, const QString& spaceId)>;
extern const core::state::Provider<AnalysisVocabularyRefresh> analysisVocabularyRefreshProvider;

struct LanAnalysisAssetSyncDiffQuery final {
  QString peerId;
  QString spaceId;
  QString language;
  AnalysisAssetSyncScope scope = AnalysisAssetSyncScope::all;
  bool operator==(const LanAnalysisAssetSyncDiffQuery&) const = default;
};
[[nodiscard]] inline size_t qHash(const LanAnalysisAssetSyncDiffQuery& q, size_t seed = 0) {
  return ::qHash(q.peerId, seed) ^ (::qHash(q.spaceId, seed) << 1) ^ (::qHash(q.language, seed) << 2) ^
         (static_cast<size_t>(q.scope) << 7);
}

struct LanAnalysisAssetSyncOperationState final {
  bool isLoading = false;
  std::optional<QString> error;
  std::optional<AnalysisSyncEventView> lastEvent;
  AnalysisSyncPolicy policy = AnalysisSyncPolicy::mergeAppendOnly;
  bool operator==(const LanAnalysisAssetSyncOperationState&) const = default;
};

class LanAnalysisAssetSyncOperationNotifier final : public core::state::Notifier<LanAnalysisAssetSyncOperationState> {
 public:
  LanAnalysisAssetSyncOperationState build() override { return {}; }
  void setPolicy(AnalysisSyncPolicy policy);
  QCoro::Task<> pull(AnalysisAssetManifestView asset, QString language, QString peerId, AnalysisSyncPolicy policy,
                     AnalysisAssetSyncScope scope, QString spaceId);
  QCoro::Task<> syncPeers(QString language, QStringList peerIds, AnalysisAssetSyncScope scope, QString spaceId,
                          bool allEligible = false);

 private:
  void refreshAfterChange(const QString& language, const QString& peerId, AnalysisAssetSyncScope scope,
                          const QString& spaceId);
};

// The peers a sync can use: online, with the analysis asset sync capability available; in order.
[[nodiscard]] QList<features::lan_sharing::LanPeerInfo> analysisAssetSyncEligiblePeers(
    const QList<features::lan_sharing::LanPeerInfo>& peers);
// The peers that are online and offer analysis asset sync, in list order; empty while the LAN peer
// list has no data.
extern const core::state::Provider<QList<features::lan_sharing::LanPeerInfo>> analysisAssetSyncPeersProvider;
extern const core::state::StateProvider<QString> analysisAssetSyncPeerSearchProvider;
extern const core::state::Provider<QList<features::lan_sharing::LanPeerInfo>> filteredAnalysisAssetSyncPeersProvider;
extern const core::state::StateProvider<std::optional<QString>> selectedAnalysisAssetSyncPeerProvider;
extern const core::state::StateProvider<AnalysisAssetSyncScope> selectedAnalysisAssetSyncScopeProvider;
extern const core::state::NotifierProvider<LanAnalysisAssetSyncOperationNotifier> lanAnalysisAssetSyncOperationProvider;
extern const core::state::Family<core::state::FutureProvider<AnalysisAssetDiffView>, LanAnalysisAssetSyncDiffQuery>
    lanAnalysisAssetSyncDiffProvider;

// The peer the tab works with: the stored one while it is eligible, else the first eligible one.
[[nodiscard]] std::optional<features::lan_sharing::LanPeerInfo> resolveAnalysisAssetSyncPeer(
    const QList<features::lan_sharing::LanPeerInfo>& eligible, const std::optional<QString>& storedId);

// An asset's name: its own, else its type's name in the reader's language.
[[nodiscard]] QString analysisAssetSyncName(const std::optional<core::i18n::I18nService>& table,
                                            const AnalysisAssetManifestView& asset);

// What an event of a sync says, for the reader: an asset written here in the reader's language
// (the node agent words its message in its own), a skip without a message as the policy's, else
// the event's own message or its type's name.
[[nodiscard]] QString analysisSyncEventMessage(const std::optional<core::i18n::I18nService>& table,
                                               const AnalysisSyncEventView& event);

// What a sync that ended brought, for the reader: the assets it wrote (the first few by name) and
// those the policy left; or that there was nothing to pull.
[[nodiscard]] QString analysisAssetSyncOutcome(const std::optional<core::i18n::I18nService>& table,
                                               const QStringList& pulled, int skipped);
// The same with `pulledCount` assets written, of which `pulled` names the first.
[[nodiscard]] QString analysisAssetSyncOutcome(const std::optional<core::i18n::I18nService>& table,
                                               const QStringList& pulled, int pulledCount, int skipped);

// The active space trimmed, "public" when nothing is left.
[[nodiscard]] QString analysisSyncSpaceId(const QString& activeSpaceId);

}  // namespace features::text_analysis
