// The LAN analysis asset sync: the views over manifests and events, the filter a scope sends, a
// sync stream's progress in the operation state with its completion message, a pull that the
// node agent answers without success, and a pull or sync without a node-agent channel.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/state.h"
#include "features/text_analysis/data/services/lan_analysis_asset_sync_service.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"
#include "testing/scripted_node_agent.h"

namespace features::text_analysis {
namespace {

// Ends in a slash because syncMethod only appends the bare method name; the joined path keys both
// the scripted answers and the recorded requests, so the two sides can't drift apart.
constexpr char kSyncService[] = "/vantrel.facade.lan_share.LANAnalysisAssetSyncFacadeService/";
QString syncMethod(const char* name) { return QString::fromLatin1(kSyncService) + QLatin1String(name); }

// Builds a view in the fixed space "s" with the key's language left unset; the language and
// stableKey checks below depend on that gap. Names pass through UTF-8 because some tests give
// Chinese ones.
AnalysisAssetManifestView manifestOf(int type, const char* id, const char* name, qint64 size, const char* sha) {
  return AnalysisAssetManifestView({.key = {.spaceId = "s", .type = type, .assetId = QString::fromUtf8(id)},
                                    .sizeBytes = size,
                                    .sha256 = QString::fromLatin1(sha),
                                    .displayName = QString::fromUtf8(name)});
}

TEST(AnalysisAssetViews, SizesShasNamesAndKeys) {
  struct Row {
    qint64 size;
    const char* text;
  };
  // Each step sits on a unit's edge. The unit is picked from the byte count before rounding:
  // 1048575 is still below 1024 * 1024, so it is divided by 1024 to 1023.999 and printed as
  // "1024.0 KB", not as "1.0 MB".
  for (const auto& row : {Row{1023, "1023 B"}, Row{1024, "1.0 KB"}, Row{1048575, "1024.0 KB"}, Row{1048576, "1.0 MB"}}) {
    EXPECT_EQ(manifestOf(1, "a", "x", row.size, "").formattedSize(), QString::fromLatin1(row.text));
  }
  const QString sha64(64, u'f');
  // A digest of 12 characters comes back whole, while one of 64 is cut to its first 12.
  EXPECT_EQ(manifestOf(1, "a", "x", 0, "abcdefabcdef").shortSha(), QStringLiteral("abcdefabcdef"));
  EXPECT_EQ(manifestOf(1, "a", "x", 0, sha64.toLatin1().constData()).shortSha(), QString(12, u'f'));
  // With an empty display name the view falls back to a label for the type, and a type without a
  // label of its own, here 99, gets the general one.
  EXPECT_EQ(manifestOf(11, "a", "", 0, "").displayName(), QStringLiteral("实体别名"));
  EXPECT_EQ(manifestOf(99, "a", "", 0, "").displayName(), QStringLiteral("文本分析资产"));
  // An unset language reads as "zh" through language(), but stableKey() does not apply that
  // default: the segment after "s" stays empty, which gives the two colons in a row.
  EXPECT_EQ(manifestOf(2, "sw", "", 0, "").language(), QStringLiteral("zh"));
  EXPECT_EQ(manifestOf(2, "sw", "", 0, "").stableKey(), QStringLiteral("s::2:sw"));
  // QList equality compares positions too, so this pins the order of the types (22 after 30) and
  // not just which ones belong to the scope.
  EXPECT_EQ(analysisAssetTypesOf(AnalysisAssetSyncScope::relations), (QList<int>{20, 21, 30, 22}));
}

TEST(AnalysisAssetViews, EventsReadTheirErrorsFallbacksAndProgress) {
  // The failed flag alone decides what counts as an error: an event with a type but no flag is
  // none, and one with the flag and no type is.
  EXPECT_FALSE(AnalysisSyncEventView({.failed = false, .type = 6}).isError());
  EXPECT_TRUE(AnalysisSyncEventView({.failed = true}).isError());
  // A skipped event without a message gets fixed words ahead of its type name, and without an
  // asset its label is empty rather than a placeholder.
  const AnalysisSyncEventView skipped({.type = kAnalysisSyncEventAssetSkipped, .typeName = "ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED"});
  EXPECT_EQ(skipped.messageOrFallback(), QStringLiteral("已按策略跳过"));
  EXPECT_EQ(skipped.assetLabel(), QString());
  // The same event is changed step by step from here on, so each check builds on the fields set
  // before it. With no totals yet, the progress text is simply the message.
  AnalysisSyncEvent started{.type = 2, .typeName = "ANALYSIS_SYNC_EVENT_TYPE_PEER_STARTED", .message = "hello"};
  EXPECT_EQ(AnalysisSyncEventView(started).progressText(), QStringLiteral("hello"));
  // With the message gone and no fixed words for this type, the raw type name is the last resort.
  started.message.clear();
  EXPECT_EQ(AnalysisSyncEventView(started).messageOrFallback(), QStringLiteral("ANALYSIS_SYNC_EVENT_TYPE_PEER_STARTED"));
  // Once totals are known the counts make up the progress text: 1 of 2 peers and 3 of 5 assets
  // read as "1/2" and "3/5".
  started.totalPeers = 2;
  started.completedPeers = 1;
  started.totalAssets = 5;
  started.completedAssets = 3;
  EXPECT_EQ(AnalysisSyncEventView(started).progressText(), QStringLiteral("1/2 节点，3/5 资产"));
  // The asset has a type but no display name, so the label comes from the type, by the same
  // fallback the manifest view uses.
  started.asset = AnalysisAssetManifest{.key = {.type = 12}};
  EXPECT_EQ(AnalysisSyncEventView(started).assetLabel(), QStringLiteral("实体规则"));
}

// Covers which source wins for an event's text: the language table, or the message that came with
// the event.
TEST(AnalysisAssetViews, AnAssetWrittenHereIsWordedInTheReadersLanguage) {
  // Only the two wordings for written and skipped assets are in the table, and {name} is a
  // placeholder filled from the event's asset.
  const core::i18n::I18nService english({{QStringLiteral("text_analysis.asset_sync.applied"), QStringLiteral("Written here: {name}")},
                                         {QStringLiteral("text_analysis.asset_sync.skipped"), QStringLiteral("Skipped by the policy")}},
                                        core::i18n::LANGUAGE_EN_US);
  const AnalysisAssetManifest aliases{.key = {.type = 11, .assetId = "entity-aliases-remote"},
                                      .displayName = "entity-aliases-remote"};
  // The table wins over a message only for an asset that was applied without failure. A failed
  // write must keep its message, since that holds the reason ("disk full"), and events of other
  // types have no entry to replace theirs.
  const struct {
    const char* what;
    AnalysisSyncEvent event;
    QString expected;
  } cases[] = {
      // The node agent's own words for a written asset give way to the table's.
      {"applied", {.type = kAnalysisSyncEventAssetApplied, .message = QString::fromUtf8("已写入entity-aliases-remote"), .asset = aliases},
       QStringLiteral("Written here: entity-aliases-remote")},
      {"skipped without a message", {.type = kAnalysisSyncEventAssetSkipped}, QStringLiteral("Skipped by the policy")},
      {"a failed write keeps the node agent's message",
       {.failed = true, .type = kAnalysisSyncEventAssetApplied, .message = "disk full", .asset = aliases}, QStringLiteral("disk full")},
      {"another event keeps its message", {.type = 2, .message = "peer-a"}, QStringLiteral("peer-a")},
  };
  // The row's name is streamed into the failure output, because all rows share this one assertion.
  for (const auto& c : cases) {
    EXPECT_EQ(analysisSyncEventMessage(english, AnalysisSyncEventView(c.event)), c.expected) << c.what;
  }
}

// Runs the real service and operation notifier against a scripted node agent and records what a
// page would see: feedback texts and operation states, in the order they came. A test calls
// startWith first, as the service and container don't exist before it.
class AssetSyncWire : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // Takes the scripted answers by full method name, plus overrides a single test needs. The extras
  // must be given here because the container takes its overrides when it is built.
  void startWith(const QJsonObject& methods, std::vector<core::state::Override> extra = {}) {
    startAgent(methods);
    service = std::make_unique<LanAnalysisAssetSyncService>(*connector);
    // The override holds a plain pointer, so the service member has to stay alive as long as the
    // container can hand it out.
    extra.push_back(
        lanAnalysisAssetSyncServiceProvider.overrideWithValue(static_cast<LanAnalysisAssetSyncClient*>(service.get())));
    // An empty optional means no language table, which is why the tests on this fixture expect the
    // built-in Chinese texts.
    extra.push_back(core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()));
    container = std::make_unique<core::state::ProviderContainer>(std::move(extra));
    // Title and message are joined with " · " so that one string comparison covers both. An empty
    // value carries no feedback and is not recorded.
    subscription = container->listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
      if (e) {
        feedback.append(e->title ? *e->title + QStringLiteral(" · ") + e->message : e->message);
      }
    });
    // Records every state change from here on, including those a test causes while setting up; a
    // test that checks states by index clears the list first.
    subscriptionState = container->listen(lanAnalysisAssetSyncOperationProvider,
                                          [this](const LanAnalysisAssetSyncOperationState& s) { states.append(s); });
  }
  // Gives the notifier, on which the actions are called, where reading the provider itself gives
  // the current state.
  LanAnalysisAssetSyncOperationNotifier& operation() { return container->read(lanAnalysisAssetSyncOperationProvider.notifier()); }

  // Members are destroyed in reverse order, so the declarations run from what is used to what uses
  // it: the subscriptions end first, then the container goes, then the service its override points
  // to. The recording lists are declared after the subscriptions, so no state may change while the
  // fixture is being torn down.
  std::unique_ptr<LanAnalysisAssetSyncService> service;
  std::unique_ptr<core::state::ProviderContainer> container;
  core::state::ProviderSubscription subscription;
  core::state::ProviderSubscription subscriptionState;
  QStringList feedback;
  QList<LanAnalysisAssetSyncOperationState> states;
};

TEST_F(AssetSyncWire, TheScopeAllSendsEveryTypeAndTheDiffReadsItsThreeLists) {
  // The answer lists this manifest once as remote only and twice among the local assets, and
  // leaves the local-only list out altogether; a list that was not sent has to read as empty.
  const QJsonObject manifest{{"key", QJsonObject{{"spaceId", "public"}, {"type", "ANALYSIS_ASSET_TYPE_KG_SCHEMA"}, {"assetId", "kg"}}}};
  startWith({{syncMethod("DiffAnalysisAssetsWithPeer"),
              QJsonArray{QJsonObject{{"response", QJsonObject{{"remoteOnly", QJsonArray{manifest}},
                                                              {"localAssets", QJsonArray{manifest, manifest}}}}}}}});
  // The query is the provider's argument: peer, space, language and scope together. Waiting on its
  // future blocks the test until the scripted answer has been read.
  const auto diff = core::async::blockingWait(container->read(
      lanAnalysisAssetSyncDiffProvider({QStringLiteral("peer-1"), QStringLiteral("public"), QStringLiteral("zh"),
                                        AnalysisAssetSyncScope::all})
          .future()));
  EXPECT_EQ(diff.remoteOnly.size(), 1);
  EXPECT_TRUE(diff.localOnly.isEmpty());
  // The request is checked as the agent received it, so the scope's translation into a type filter
  // is covered as well: "all" becomes 11 types, where the dictionaries scope in the next test
  // sends 3.
  const auto request = agent.requests(syncMethod("DiffAnalysisAssetsWithPeer")).at(0).value("body").toObject();
  EXPECT_EQ(request.value("filter").toObject().value("types").toArray().size(), 11);
  EXPECT_EQ(request.value("filter").toObject().value("workerType").toString(), QStringLiteral("WORKER_TYPE_ANALYSIS"));
  EXPECT_TRUE(request.value("preferRemote").toBool());
}

TEST_F(AssetSyncWire, ASyncShowsEachEventCountsErrorEventsAndComparesAgainAfterwards) {
  // Each event names the same peer, which is what lets the completion message count two failures
  // as one node. A failed event carries both an error and the message the state should show.
  const auto event = [](const char* type, int delay, bool failed = false) {
    QJsonObject message{{"type", type}, {"peerId", "peer-1"}, {"totalPeers", 1}};
    if (failed) {
      message.insert("error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}});
      message.insert("message", "写入失败");
    }
    return QJsonObject{{"delayMs", delay}, {"message", message}};
  };
  int refreshed = 0;
  // Stands in for the vocabulary refresh that follows a sync. It checks that the language and
  // space given to syncPeers are handed on, and counts its calls so that a second refresh would
  // show.
  const AnalysisVocabularyRefresh refresh = [&refreshed](core::state::ProviderContainer&, const QString& language,
                                                          const QString& space) {
    EXPECT_EQ(language, QStringLiteral("zh"));
    EXPECT_EQ(space, QStringLiteral("public"));
    ++refreshed;
  };
  startWith({{syncMethod("SyncAnalysisAssetsWithPeers"),
              QJsonArray{QJsonObject{{"stream", QJsonArray{event("ANALYSIS_SYNC_EVENT_TYPE_STARTED", 10),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ERROR", 10, true),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ERROR", 10, true),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_FINISHED", 10)}}}}},
             {syncMethod("DiffAnalysisAssetsWithPeer"), QJsonArray{QJsonObject{{"response", QJsonObject{}}}}}},
            {analysisVocabularyRefreshProvider.overrideWithValue(refresh)});
  // The peer is selected and its diff read once before the sync, so that there is an earlier
  // result which the sync must make stale.
  container->read(selectedAnalysisAssetSyncPeerProvider.notifier()).setState(QStringLiteral("peer-1"));
  const LanAnalysisAssetSyncDiffQuery query{QStringLiteral("peer-1"), QStringLiteral("public"), QStringLiteral("zh"),
                                            AnalysisAssetSyncScope::dictionaries};
  (void)core::async::blockingWait(container->read(lanAnalysisAssetSyncDiffProvider(query).future()));
  // Setting the policy changes the state too. It has to come before the clear, or states[0] would
  // be that change and not the start of the run.
  operation().setPolicy(AnalysisSyncPolicy::overwrite);
  states.clear();
  core::async::blockingWait(operation().syncPeers(QStringLiteral("zh"), {QStringLiteral("peer-1")},
                                                  AnalysisAssetSyncScope::dictionaries, QStringLiteral("public")));
  // Busy, then one state per event, the errors carrying their message, then idle with the policy kept.
  // The two equal error events make one state.
  ASSERT_GE(states.size(), 5);
  // The indexes follow the stream: 0 is the busy state, 1 the started event, 2 the merged errors,
  // 3 the finished event, and the last is idle again, hence at least five.
  EXPECT_TRUE(states[0].isLoading);
  EXPECT_EQ(states[2].error, QStringLiteral("写入失败"));
  EXPECT_TRUE(states[2].lastEvent->isError());
  // The end of the run drops the last event, which belongs to that run, but keeps the policy,
  // which is the user's choice for the next one.
  EXPECT_FALSE(states.last().isLoading);
  EXPECT_FALSE(states.last().lastEvent.has_value());
  EXPECT_EQ(states.last().policy, AnalysisSyncPolicy::overwrite);
  ASSERT_FALSE(feedback.isEmpty());
  // Both failures came from the one peer: one node, however often the stream repeats it.
  EXPECT_EQ(feedback.last(), QStringLiteral("同步完成，1 个节点存在失败事件 · 没有需要拉取的资产"));
  // One refresh for the whole run, although the stream brought four events and two of them were
  // errors.
  EXPECT_EQ(refreshed, 1);
  (void)core::async::blockingWait(container->read(lanAnalysisAssetSyncDiffProvider(query).future()));
  // One request from before the sync and one from the read after it. A result kept from the first
  // read would leave this at 1.
  EXPECT_EQ(agent.requests(syncMethod("DiffAnalysisAssetsWithPeer")).size(), 2u);
  // The policy set on the notifier and the explicit peer list both have to reach the wire, the
  // latter as the "selected" peer scope.
  const auto request = agent.requests(syncMethod("SyncAnalysisAssetsWithPeers")).at(0).value("body").toObject();
  EXPECT_EQ(request.value("conflictPolicy").toString(), QStringLiteral("ANALYSIS_SYNC_CONFLICT_POLICY_OVERWRITE"));
  EXPECT_EQ(request.value("peerScope").toString(), QStringLiteral("ANALYSIS_SYNC_PEER_SCOPE_SELECTED"));
  EXPECT_EQ(request.value("concurrencyLimit").toInt(), 2);
  EXPECT_EQ(request.value("filter").toObject().value("types").toArray().size(), 3);
}

// The progress panel is gone when the run ends; the message then says what came over (or why
// nothing did): "同步完成" alone left the reader guessing. An asset applied twice counts once.
TEST_F(AssetSyncWire, AFinishedSyncSaysWhatItPulledAndWhatThePolicyLeft) {
  // Every asset has the id "a", so assets differ by type alone: two events with the same type are
  // the same asset. A missing name is sent as an empty string, to bring in the fallback label.
  const auto event = [](const char* type, const char* name = nullptr, const char* assetType = nullptr) {
    QJsonObject message{{"type", type}, {"peerId", "peer-1"}, {"totalPeers", 1}};
    if (assetType != nullptr) {
      message.insert("asset", QJsonObject{{"key", QJsonObject{{"type", assetType}, {"assetId", "a"}}},
                                          {"displayName", QString::fromUtf8(name ? name : "")}});
    }
    return QJsonObject{{"delayMs", 5}, {"message", message}};
  };
  // Of three applied events two are the same dictionary, so 2 assets were pulled. The second has
  // no name and is listed by its type's label, and the single skipped event gives the count after
  // the semicolon.
  startWith({{syncMethod("SyncAnalysisAssetsWithPeers"),
              QJsonArray{QJsonObject{{"stream", QJsonArray{event("ANALYSIS_SYNC_EVENT_TYPE_STARTED"),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ASSET_APPLIED", "医学术语",
                                                                  "ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM"),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ASSET_APPLIED", "医学术语",
                                                                  "ANALYSIS_ASSET_TYPE_DICTIONARY_CUSTOM"),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED", "中文停用词",
                                                                  "ANALYSIS_ASSET_TYPE_DICTIONARY_STOPWORDS"),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_ASSET_APPLIED", nullptr,
                                                                  "ANALYSIS_ASSET_TYPE_ENTITY_ALIASES"),
                                                            event("ANALYSIS_SYNC_EVENT_TYPE_FINISHED")}}}}}});
  core::async::blockingWait(operation().syncPeers(QStringLiteral("zh"), {QStringLiteral("peer-1")},
                                                  AnalysisAssetSyncScope::all, QStringLiteral("public")));
  // last() must not be called on an empty list, so this stops the test where EXPECT would go on.
  ASSERT_FALSE(feedback.isEmpty());
  EXPECT_EQ(feedback.last(), QStringLiteral("同步完成 · 已拉取 2 项：医学术语、实体别名；1 项按冲突策略跳过"));
}

TEST(AssetSyncOutcome, NamesTheFirstFewAndSaysWhyNothingCame) {
  struct Case {
    QStringList pulled;
    int skipped;
    const char* text;
  };
  // With nothing pulled, the text depends on the skips: none means there was nothing to fetch, 2
  // means the policy held them back. Five names show the cut, with the full count, the first three
  // names and then "等".
  const Case cases[] = {
      {{}, 0, "没有需要拉取的资产"},
      {{}, 2, "没有拉取资产：2 项按冲突策略跳过"},
      {{"a"}, 0, "已拉取 1 项：a"},
      {{"a", "b", "c", "d", "e"}, 0, "已拉取 5 项：a、b、c 等"},
  };
  for (const auto& c : cases) {
    // No language table is passed, so the built-in Chinese wording is compared.
    EXPECT_EQ(analysisAssetSyncOutcome(std::nullopt, c.pulled, c.skipped), QString::fromUtf8(c.text));
  }
}

TEST_F(AssetSyncWire, APullWithoutSuccessReadsAsTheInternalFailure) {
  // The answer arrives as a normal response with success false and no error, so there is no
  // transport failure to report; the refusal has to be noticed from the flag.
  startWith({{syncMethod("PullAnalysisAssetFromPeer"), QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}}}});
  core::async::blockingWait(operation().pull(manifestOf(1, "d", "医学术语", 10, "abc"), QStringLiteral("zh"), QStringLiteral("peer-1"),
                                             AnalysisSyncPolicy::mergeAppendOnly, AnalysisAssetSyncScope::all, QStringLiteral("public")));
  ASSERT_FALSE(feedback.isEmpty());
  // The expected text is taken from publicErrorMessage for an arbitrary exception, so the test
  // follows the general failure wording without spelling it out.
  EXPECT_EQ(feedback.last(), core::services::publicErrorMessage(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_FALSE(container->read(lanAnalysisAssetSyncOperationProvider).isLoading);
  // The manifest's digest goes along with the request, and the policy is the one passed to pull;
  // this test never sets one on the notifier.
  const auto request = agent.requests(syncMethod("PullAnalysisAssetFromPeer")).at(0).value("body").toObject();
  EXPECT_EQ(request.value("sha256").toString(), QStringLiteral("abc"));
  EXPECT_EQ(request.value("conflictPolicy").toString(), QStringLiteral("ANALYSIS_SYNC_CONFLICT_POLICY_MERGE_APPEND_ONLY"));
}

TEST(AssetSyncPeers, OnlyOnlinePeersOfferingTheSyncCountAndTheSelectionResolvesAgainstThemAll) {
  using features::lan_sharing::LanPeerInfo;
  using features::lan_sharing::LanServiceCapability;
  using features::lan_sharing::LanServiceCapabilityStatus;
  using features::lan_sharing::LanServiceCapabilityType;
  // Each peer offers just the analysis sync capability, so online and status are the only things
  // that can rule one out.
  const auto peer = [](const char* id, const char* name, bool online, LanServiceCapabilityStatus status) {
    LanPeerInfo p;
    p.peerId = QString::fromLatin1(id);
    p.displayName = QString::fromUtf8(name);
    p.online = online;
    p.serviceCapabilities = {LanServiceCapability{LanServiceCapabilityType::analysisAssetSync, status, {}, {}}};
    return p;
  };
  // "b" is offline and "c" is online but degraded; each fails one condition, which leaves "a" and
  // "d" in their original order.
  const QList<LanPeerInfo> all{peer("a", "Studio", true, LanServiceCapabilityStatus::available),
                               peer("b", "Laptop", false, LanServiceCapabilityStatus::available),
                               peer("c", "Lab", true, LanServiceCapabilityStatus::degraded),
                               peer("d", "Desk", true, LanServiceCapabilityStatus::available)};
  const auto eligible = analysisAssetSyncEligiblePeers(all);
  ASSERT_EQ(eligible.size(), 2);
  EXPECT_EQ(eligible[0].peerId, QStringLiteral("a"));
  EXPECT_EQ(eligible[1].peerId, QStringLiteral("d"));
  // The stored peer when it is eligible, else the first; none without eligible peers.
  EXPECT_EQ(resolveAnalysisAssetSyncPeer(eligible, QStringLiteral("d"))->peerId, QStringLiteral("d"));
  // "b" is a known peer but not an eligible one, so a stored choice of it gives way to the first
  // eligible peer, "a".
  EXPECT_EQ(resolveAnalysisAssetSyncPeer(eligible, QStringLiteral("b"))->peerId, QStringLiteral("a"));
  EXPECT_EQ(resolveAnalysisAssetSyncPeer(eligible, std::nullopt)->peerId, QStringLiteral("a"));
  EXPECT_FALSE(resolveAnalysisAssetSyncPeer({}, QStringLiteral("a")).has_value());

  // The search narrows what is listed, never what is selected.
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      analysisAssetSyncPeersProvider.overrideWithValue(eligible)});
  // The spaces and the small "d" are deliberate: the search has to trim its text and ignore case
  // to find "Desk".
  container.read(analysisAssetSyncPeerSearchProvider.notifier()).setState(QStringLiteral(" desk "));
  const auto filtered = container.read(filteredAnalysisAssetSyncPeersProvider);
  ASSERT_EQ(filtered.size(), 1);
  EXPECT_EQ(filtered[0].peerId, QStringLiteral("d"));
  // "a" is no longer among the filtered peers, yet it still resolves, because the selection is
  // looked up in the full eligible list.
  EXPECT_EQ(resolveAnalysisAssetSyncPeer(container.read(analysisAssetSyncPeersProvider), QStringLiteral("a"))->peerId,
            QStringLiteral("a"));
}

TEST(AssetSyncWithoutChannel, PullAndSyncEndIdleWithTheFailureInsteadOfLeavingThePageBusy) {
  // The connector looks for the node agent's files in a new, empty directory, so it finds no agent
  // to open a channel to.
  QTemporaryDir data;
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(data.path()));
  LanAnalysisAssetSyncService service(connector);
  // Declared after the connector and the service, and so destroyed before them; its override
  // points straight at the service.
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      lanAnalysisAssetSyncServiceProvider.overrideWithValue(static_cast<LanAnalysisAssetSyncClient*>(&service)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  QStringList errors;
  // Only errors are collected, so other feedback does not disturb the count checked at the end.
  auto sub = container.listen(core::feedback::appFeedbackProvider, [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
    if (e && e->severity == core::feedback::AppFeedbackSeverity::error) {
      errors << e->message;
    }
  });
  auto& operation = container.read(lanAnalysisAssetSyncOperationProvider.notifier());
  operation.setPolicy(AnalysisSyncPolicy::rejectOlder);
  // Waiting returns only if the operation finishes, so a sync that hung without a channel would
  // stop the test here.
  core::async::blockingWait(operation.syncPeers(QStringLiteral("zh"), {}, AnalysisAssetSyncScope::all, QStringLiteral("public"),
                                                true));
  // Runs on the same notifier right after the failed sync, so the first failure must not block the
  // next action.
  core::async::blockingWait(operation.pull(manifestOf(1, "d", "术语", 10, "abc"), QStringLiteral("zh"), QStringLiteral("peer-1"),
                                           AnalysisSyncPolicy::rejectOlder, AnalysisAssetSyncScope::all, QStringLiteral("public")));
  const auto state = container.read(lanAnalysisAssetSyncOperationProvider);
  // Idle after two failures, and the policy set at the start outlives both.
  EXPECT_FALSE(state.isLoading);
  EXPECT_EQ(state.policy, AnalysisSyncPolicy::rejectOlder);
  // One error for each of the two operations: neither ends silently, and neither reports twice.
  ASSERT_EQ(errors.size(), 2);
  for (const auto& error : errors) {
    // The user should read a public wording, not the internal class name that an exception's text
    // may contain.
    EXPECT_FALSE(error.contains(QStringLiteral("NodeAgentConnector")));
  }
}

}  // namespace
}  // namespace features::text_analysis
