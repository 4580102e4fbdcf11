/*
 * Turns the peer list, a per-peer asset comparison and a stream of sync events into state and
 * messages for the LAN asset sync tab. The peer providers narrow the LAN list first by
 * eligibility, then by search text, and comparisons are cached per query. The notifier runs a
 * single pull or a multi-peer sync through the client from lanAnalysisAssetSyncServiceProvider,
 * publishing its progress as one state value. Both operations require a signed-in session and take
 * a token before suspending, which they check before touching state again. After a change they
 * invalidate the affected comparison and run the vocabulary refresh hook, then report through app
 * feedback.
 */
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"

#include <QSet>

#include "core/feedback/caught_failure.h"
#include "core/async/completer.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/lan/domain/lan_peers_providers.h"

namespace features::text_analysis {

namespace {

using features::lan_sharing::LanPeerInfo;

// A pull the node agent did not take: a plain failure, so the user reads the internal one's text.
class AssetSyncNotAccepted final : public std::runtime_error {
 public:
  AssetSyncNotAccepted() : std::runtime_error("pull not accepted") {}
};

QString assetSyncFailureText(const std::exception_ptr& failure) { return core::services::publicErrorMessage(failure); }

}  // namespace

// An asset with its own name shows it untranslated. Otherwise the numeric type is looked up in the
// table: type 2 gives the type_stopwords text, while a type that is not listed, such as 13, falls
// through to type_other. A new type therefore needs a row here to get a name of its own.
QString analysisAssetSyncName(const std::optional<core::i18n::I18nService>& table, const AnalysisAssetManifestView& asset) {
  if (asset.hasOwnName()) {
    return asset.displayName();
  }
  struct TypeName {
    int type;
    const char* key;
  };
  static constexpr TypeName kTypes[] = {
      {1, "text_analysis.asset_sync.type_custom"},      {2, "text_analysis.asset_sync.type_stopwords"},
      {3, "text_analysis.asset_sync.type_synonyms"},    {10, "text_analysis.asset_sync.type_entity_dictionary"},
      {11, "text_analysis.asset_sync.type_entity_aliases"}, {12, "text_analysis.asset_sync.type_entity_rules"},
      {20, "text_analysis.asset_sync.type_relation_predicates"}, {21, "text_analysis.asset_sync.type_relation_rules"},
      {22, "text_analysis.asset_sync.type_kg_schema"},  {30, "text_analysis.asset_sync.type_dependency_rules"},
      {40, "text_analysis.asset_sync.type_model_profile"}};
  for (const auto& t : kTypes) {
    if (t.type == asset.type()) {
      // visible-text-ok: the fallback is the type's name of the sync service
      return core::i18n::tr(table, QString::fromLatin1(t.key), assetTypeLabel(t.type));
    }
  }
  return core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.type_other"), assetTypeLabel(0));
}

QString analysisSyncEventMessage(const std::optional<core::i18n::I18nService>& table, const AnalysisSyncEventView& event) {
  // Only a skip without a message gets the generic text; a skip that carries one falls through to
  // the last return and keeps its own wording.
  if (event.message().isEmpty() && event.isSkipped()) {
    return core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.skipped"), QString::fromUtf8("已按策略跳过"));
  }
  // An error event is excluded even if it also counts as applied, so its message is shown rather
  // than a claim that the asset was written.
  if (event.isApplied() && event.hasAsset() && !event.isError()) {
    return core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.applied"), QString::fromUtf8("已写入 {name}"),
                          {{QStringLiteral("name"), analysisAssetSyncName(table, event.asset())}});
  }
  return event.messageOrFallback();
}

QString analysisAssetSyncOutcome(const std::optional<core::i18n::I18nService>& table, const QStringList& pulled,
                                 int skipped) {
  // Here the names are the complete list, so its size is the count.
  return analysisAssetSyncOutcome(table, pulled, static_cast<int>(pulled.size()), skipped);
}

// Builds the sentence from the inside out: skipped part, names, pulled part, then both joined.
// With names A, B, C, pulledCount 5 and skipped 2 it yields, in the fallback texts, "已拉取 5 项：A、B、C
// 等；2 项按冲突策略跳过". The count is taken as given, so a caller must not pass one lower than the number
// of names.
QString analysisAssetSyncOutcome(const std::optional<core::i18n::I18nService>& table, const QStringList& pulled,
                                 int pulledCount, int skipped) {
  // A long sync names its first few assets; the count says the rest.
  constexpr int kNamed = 3;
  // Stays empty when nothing was skipped; the branches below use it only when skipped is above
  // zero.
  const QString skippedText =
      skipped > 0 ? core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_skipped"),
                                   QStringLiteral("{count} 项按冲突策略跳过"), {{QStringLiteral("count"), skipped}})
                  : QString();
  if (pulledCount == 0) {
    return skipped > 0 ? core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_none_skipped"),
                                        QStringLiteral("没有拉取资产：{skipped}"), {{QStringLiteral("skipped"), skippedText}})
                       : core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_nothing"),
                                        QStringLiteral("没有需要拉取的资产"));
  }
  const QString separator = core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.name_separator"), QStringLiteral("、"));
  QString names = pulled.mid(0, kNamed).join(separator);
  // Tests the count and not the list's size, because syncPeers hands over at most three names
  // however many assets were written.
  if (pulledCount > kNamed) {
    names = core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_more_names"), QStringLiteral("{names} 等"),
                           {{QStringLiteral("names"), names}});
  }
  const QString text = core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_pulled"),
                                      QStringLiteral("已拉取 {count} 项：{names}"),
                                      {{QStringLiteral("count"), pulledCount}, {QStringLiteral("names"), names}});
  return skipped > 0 ? core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.outcome_pulled_and_skipped"),
                                      QStringLiteral("{pulled}；{skipped}"),
                                      {{QStringLiteral("pulled"), text}, {QStringLiteral("skipped"), skippedText}})
                     : text;
}

// For example, " team " becomes "team", while a string of blanks becomes "public", so the result
// is never empty.
QString analysisSyncSpaceId(const QString& activeSpaceId) {
  const QString trimmed = activeSpaceId.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("public") : trimmed;
}

QList<LanPeerInfo> analysisAssetSyncEligiblePeers(const QList<LanPeerInfo>& peers) {
  QList<LanPeerInfo> eligible;
  for (const auto& peer : peers) {
    if (peer.online && peer.hasServiceCapability(features::lan_sharing::LanServiceCapabilityType::analysisAssetSync)) {
      eligible.append(peer);
    }
  }
  return eligible;
}

const core::state::Provider<QList<LanPeerInfo>> analysisAssetSyncPeersProvider(
    [](core::state::Ref& ref) {
      const auto peers = ref.watch(features::lan_sharing::lanPeersProvider);
      // Loading and failure both end up as an empty list here; requireValue is reached only once a
      // value exists.
      return peers.hasValue() ? analysisAssetSyncEligiblePeers(peers.requireValue()) : QList<LanPeerInfo>();
    },
    {.name = "analysisAssetSyncPeersProvider", .sessionScoped = true});

// Watches both the eligible peers and the search text, so a change to either rebuilds the list. It
// only narrows what is shown: the stored peer selection is not touched when the search hides that
// peer.
const core::state::Provider<QList<LanPeerInfo>> filteredAnalysisAssetSyncPeersProvider(
    [](core::state::Ref& ref) {
      const auto peers = ref.watch(analysisAssetSyncPeersProvider);
      const QString query = ref.watch(analysisAssetSyncPeerSearchProvider);
      QList<LanPeerInfo> shown;
      for (const auto& peer : peers) {
        if (peer.matchesSearch(query)) {
          shown.append(peer);
        }
      }
      return shown;
    },
    {.name = "filteredAnalysisAssetSyncPeersProvider"});

// One comparison per distinct query, matched by the query's equality and qHash. refreshAfterChange
// has to build a query with the same four values to reach an entry, so a field added to the query
// must be filled in there too.
const core::state::Family<core::state::FutureProvider<AnalysisAssetDiffView>, LanAnalysisAssetSyncDiffQuery>
    lanAnalysisAssetSyncDiffProvider(
        [](core::state::Ref& ref, const LanAnalysisAssetSyncDiffQuery& query) -> QCoro::Task<AnalysisAssetDiffView> {
          auto* service = ref.read(lanAnalysisAssetSyncServiceProvider);
          co_return co_await service->diffWithPeer(query.peerId, query.spaceId, query.language,
                                                   analysisAssetTypesOf(query.scope));
        },
        // A peer's assets are compared in a session only, as its peers are listed (none signed out).
        {.name = "lanAnalysisAssetSyncDiffProvider", .sessionScoped = true});

std::optional<LanPeerInfo> resolveAnalysisAssetSyncPeer(const QList<LanPeerInfo>& eligible,
                                                        const std::optional<QString>& storedId) {
  // Without this guard, first() below would be called on an empty list, which Qt does not allow.
  if (eligible.isEmpty()) {
    return std::nullopt;
  }
  if (storedId) {
    for (const auto& peer : eligible) {
      if (peer.peerId == *storedId) {
        return peer;
      }
    }
  }
  // Reached when nothing is stored or when the stored peer is no longer eligible. The stored id
  // itself is left as it is, so that peer is chosen again once it returns to the list.
  return eligible.first();
}

// Edits a copy of the current state, so a running operation keeps its busy flag and last event;
// only the policy changes and the error is cleared.
void LanAnalysisAssetSyncOperationNotifier::setPolicy(AnalysisSyncPolicy policy) {
  auto next = state();
  next.policy = policy;
  next.error.reset();
  setState(next);
}

void LanAnalysisAssetSyncOperationNotifier::refreshAfterChange(const QString& language, const QString& peerId,
                                                               AnalysisAssetSyncScope scope, const QString& spaceId) {
  auto& container = ref().container();
  container.invalidate(lanAnalysisAssetSyncDiffProvider({peerId, spaceId, language, scope}));
  // The default provider yields an empty std::function, and calling one throws
  // std::bad_function_call, so it is tested first.
  if (const auto refresh = ref().read(analysisVocabularyRefreshProvider)) {
    refresh(container, language, spaceId);
  }
}

// Takes its arguments by value because the coroutine suspends: references could dangle by the time
// it resumes. The policy argument governs this pull only; the policy held in the state is carried
// over unchanged.
QCoro::Task<> LanAnalysisAssetSyncOperationNotifier::pull(AnalysisAssetManifestView asset, QString language, QString peerId,
                                                          AnalysisSyncPolicy policy, AnalysisAssetSyncScope scope,
                                                          QString spaceId) {
  if (!signedIn()) co_return;
  auto alive = token();
  const auto kept = state().policy;
  setState({true, std::nullopt, std::nullopt, kept});
  auto& feedback = ref().read(core::feedback::appFeedbackProvider.notifier());
  auto* service = ref().read(lanAnalysisAssetSyncServiceProvider);
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  // Built before the wait, so the message is in the language in use when the pull began.
  const QString success = core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.pulled"), QStringLiteral("已拉取 {name}"),
                                         {{QStringLiteral("name"), asset.displayName()}});
  try {
    const auto result = co_await service->pullFromPeer(asset, peerId, policy);
    if (!result.success) {
      // Thrown inside the try so that a refusal takes the same route as a failed call: the busy
      // flag is cleared and the failure is posted.
      throw AssetSyncNotAccepted();
    }
    // The notifier may have gone during the wait; its state, ref and feedback are then left alone,
    // although the pull itself succeeded.
    if (!alive.isAlive()) {
      co_return;
    }
    refreshAfterChange(language, peerId, scope, spaceId);
    // Reads the policy again instead of using the one kept at the start, so a choice made through
    // setPolicy during the pull survives.
    setState({false, std::nullopt, std::nullopt, state().policy});
    feedback.success(success);
  } catch (...) {
    const auto failure = std::current_exception();
    const QString text = assetSyncFailureText(failure);
    if (alive.isAlive()) {
      // The state's error stays empty here; the user learns of the failure from the feedback
      // message alone.
      setState({false, std::nullopt, std::nullopt, state().policy});
      core::feedback::postFailure(feedback, core::feedback::publicFailureTold(failure, text));
    }
  }
}

// Failures arrive in two ways. An error event concerns one peer: it is tallied and the run goes
// on. An exception, from opening the stream or from the stream's failure callback, ends the run
// through the catch block and no outcome message is built.
QCoro::Task<> LanAnalysisAssetSyncOperationNotifier::syncPeers(QString language, QStringList peerIds,
                                                               AnalysisAssetSyncScope scope, QString spaceId,
                                                               bool allEligible) {
  if (!signedIn()) co_return;
  auto alive = token();
  const auto policy = state().policy;
  setState({true, std::nullopt, std::nullopt, policy});
  auto& feedback = ref().read(core::feedback::appFeedbackProvider.notifier());
  auto* service = ref().read(lanAnalysisAssetSyncServiceProvider);
  // What the run wrote and left, for the message at its end: each asset and each failing peer once,
  // however often the stream repeats them, and no more kept than a message names.
  struct Tally {
    QSet<QString> failedPeers;
    QSet<QString> pulledKeys;
    QStringList pulledNames;
    int pulledBeyond = 0;  // distinct assets past the kept keys
  };
  constexpr qsizetype kKeptKeys = 4096;
  // Has to keep step with kNamed in analysisAssetSyncOutcome. Were it 2 with three assets pulled,
  // the message would count three but name two, without the "等" that marks a shortened list.
  constexpr qsizetype kNamedAssets = 3;
  // Shared ownership lets the callbacks hold the tally, the skip count and the completer by copy,
  // so these stay valid for as long as a callback exists, even after the coroutine frame is gone.
  auto tally = std::make_shared<Tally>();
  auto skipped = std::make_shared<int>(0);
  auto done = std::make_shared<core::async::Completer<void>>();
  // Declared outside the try so that both the failure path and the normal path can cancel it.
  core::async::Subscription subscription;
  try {
    // Opening the stream throws at once without a channel: that too ends the run, not the page.
    auto stream = service->syncWithPeers(allEligible, analysisAssetTypesOf(scope), 2, language, peerIds, policy, spaceId);
    // Each event replaces the state before the next is read; the chosen policy may change meanwhile.
    subscription = stream.listen(
        [this, alive, tally, skipped](const AnalysisSyncEventView& event) {
          if (!alive.isAlive()) {
            return;
          }
          // Starts each state with no error, so a peer's error shows only until the next event
          // that is not an error replaces it.
          LanAnalysisAssetSyncOperationState next{true, std::nullopt, event, state().policy};
          if (event.isError()) {
            // The set counts a peer once: three errors from one peer make one failure. Its size
            // stops growing at kKeptKeys, which also caps the number reported.
            if (tally->failedPeers.size() < kKeptKeys) {
              tally->failedPeers.insert(event.peerId());
            }
            next.error = event.message();
          } else if (event.isApplied() && event.hasAsset()) {
            const QString key = event.asset().stableKey();
            if (tally->pulledKeys.size() >= kKeptKeys) {
              // Past the cap no key is stored, so memory stays bounded and only a number grows.
              ++tally->pulledBeyond;
            } else if (!tally->pulledKeys.contains(key)) {
              // Events for A, B, A, C, D leave four keys but only the names A, B and C, so the
              // final message counts four and names three.
              tally->pulledKeys.insert(key);
              if (tally->pulledNames.size() < kNamedAssets) {
                tally->pulledNames.append(
                    analysisAssetSyncName(ref().read(core::i18n::effectiveI18nProvider), event.asset()));
              }
            }
          } else if (event.isSkipped()) {
            ++*skipped;
          }
          setState(next);
        },
        [done](std::exception_ptr failure) { done->completeError(failure); }, [done] { done->complete(); });
    // Suspends until the stream ends. A failure passed to completeError is rethrown here and lands
    // in the catch below.
    co_await done->wait();
  } catch (...) {
    subscription.cancel();
    const auto failure = std::current_exception();
    const QString text = assetSyncFailureText(failure);
    if (alive.isAlive()) {
      setState({false, std::nullopt, std::nullopt, policy});
      core::feedback::postFailure(feedback, core::feedback::publicFailureTold(failure, text));
    }
    co_return;
  }
  subscription.cancel();
  if (!alive.isAlive()) {
    co_return;
  }
  if (const auto selected = ref().read(selectedAnalysisAssetSyncPeerProvider)) {
    refreshAfterChange(language, *selected, scope, spaceId);
  }
  setState({false, std::nullopt, std::nullopt, policy});
  // Read once the run is over, so the closing message uses the language in force at that moment.
  const auto table = ref().read(core::i18n::effectiveI18nProvider);
  // The panel is gone once the run ends: the message says what came over, or why nothing did.
  const QString outcome = analysisAssetSyncOutcome(
      table, tally->pulledNames, static_cast<int>(tally->pulledKeys.size()) + tally->pulledBeyond, *skipped);
  const auto failures = static_cast<int>(tally->failedPeers.size());
  // Any failed peer turns the message into a warning, but the outcome text is still included,
  // because assets from other peers may have been written.
  if (failures == 0) {
    feedback.success(outcome,
                     core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.completed"), QStringLiteral("同步完成")));
  } else {
    core::feedback::AppFeedbackEvent warning;
    warning.severity = core::feedback::AppFeedbackSeverity::warning;
    warning.title = core::i18n::tr(table, QStringLiteral("text_analysis.asset_sync.completed_with_failures"),
                                   QStringLiteral("同步完成，{count} 个节点存在失败事件"), {{QStringLiteral("count"), failures}});
    warning.message = outcome;
    feedback.publish(std::move(warning));
  }
}

}  // namespace features::text_analysis

namespace features::text_analysis {

// Hands out the address of an object obtained by reference; readers must not delete it. The
// notifier and the comparison both get their client here, so overriding this provider redirects
// both.
const core::state::Provider<LanAnalysisAssetSyncClient*> lanAnalysisAssetSyncServiceProvider(
    [](core::state::Ref&) -> LanAnalysisAssetSyncClient* { return &nodeAgentLanAnalysisAssetSyncClient(); },
    {.name = "lanAnalysisAssetSyncServiceProvider"});

const core::state::Provider<AnalysisVocabularyRefresh> analysisVocabularyRefreshProvider(
    [](core::state::Ref&) { return AnalysisVocabularyRefresh(); }, {.name = "analysisVocabularyRefreshProvider"});

const core::state::StateProvider<QString> analysisAssetSyncPeerSearchProvider(
    [](core::state::Ref&) { return QString(); }, {.name = "analysisAssetSyncPeerSearchProvider", .autoDispose = true});

// Starts with no selection, which resolveAnalysisAssetSyncPeer answers with the first eligible
// peer.
const core::state::StateProvider<std::optional<QString>> selectedAnalysisAssetSyncPeerProvider(
    [](core::state::Ref&) { return std::optional<QString>(); },
    {.name = "selectedAnalysisAssetSyncPeerProvider", .sessionScoped = true});

const core::state::StateProvider<AnalysisAssetSyncScope> selectedAnalysisAssetSyncScopeProvider(
    [](core::state::Ref&) { return AnalysisAssetSyncScope::all; },
    {.name = "selectedAnalysisAssetSyncScopeProvider", .autoDispose = true});

// The initial state comes from the notifier's build(): idle, no error, no event, and the
// mergeAppendOnly policy.
const core::state::NotifierProvider<LanAnalysisAssetSyncOperationNotifier> lanAnalysisAssetSyncOperationProvider(
    {.name = "lanAnalysisAssetSyncOperationProvider", .sessionScoped = true});

}  // namespace features::text_analysis
