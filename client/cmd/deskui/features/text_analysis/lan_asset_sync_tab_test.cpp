// The asset sync tab's set-up guide asking for the LAN password: a given password reaches the LAN
// configuration; a cancelled or empty answer sends nothing; a tab closed while the dialog is open
// sends nothing either.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <utility>

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/stream.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"
#include "features/text_analysis/presentation/widgets/lan_asset_sync_tab.h"
#include "testing/qt_print.h"

namespace features::text_analysis {
namespace {

// Keeps the configuration in memory and notes switch and password calls in the order they come,
// which is what the tests compare.
class GuideConfigGateway final : public lan::LanGlobalConfigGateway {
 public:
  // A const object cannot be moved from, so the caller gets a copy and the stored configuration
  // stays whole for the next read.
  QCoro::Task<lan::LanGlobalConfig> getConfig() override { co_return std::as_const(config); }
  QCoro::Task<void> updateSwitch(QString key, bool value) override {
    calls << QStringLiteral("switch:") + key;
    // Raised after the call is noted but before the change is made, so a failed switch leaves the
    // configuration as it was.
    if (switchFailure) std::rethrow_exception(switchFailure);
    // When lanSwitchChange() yields no change for the key, the configuration stays as it is.
    if (auto change = lan::lanSwitchChange(key, value)) config = config.copyWith(*change);
    co_return;
  }
  QCoro::Task<void> setPassword(QString password) override {
    calls << QStringLiteral("password:") + password;
    // The configuration learns just that a password exists; its text is found in the noted calls.
    config.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }

  lan::LanGlobalConfig config;
  QStringList calls;
  // Set: a switch raises it.
  std::exception_ptr switchFailure;
};

struct GuideAsk final {
  // Turns null when the tab is deleted, so a noted request never points at a dead widget.
  QPointer<QWidget> context;
  bool hasPassword = true;
};

// Replaces the two things the tab calls out to, the set-up guide and the password dialog. A test
// shows the tab, which hands its callback to the guide; the test then calls onAction like a
// pressed button, answerAsk() gives the prepared answer, and the gateway's calls tell what was
// sent.
class AssetSyncTabGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both switches start on; a test that needs one off turns it off itself.
    gateway->config.enabled = true;
    gateway->config.shareAnalysisAssetSync = true;
    // No guide is drawn. The prompt just keeps the inputs, and the latest call replaces the
    // callback of an earlier one.
    parts.lanSetupPrompt = [this](const LanSetupPromptInputs& inputs, QWidget*) -> QWidget* {
      guideHasPassword = inputs.hasPassword;
      onAction = inputs.onAction;
      return nullptr;
    };
    parts.askLanPassword = [this](QWidget* context, bool hasPassword) { return answerAsk(context, hasPassword); };
    core::state::attachScope(host, container);
  }

  // A member coroutine: its frame holds the fixture, not the closure the tab was given.
  QCoro::Task<std::optional<QString>> answerAsk(QWidget* context, bool hasPassword) {
    // Noted before the wait, so a test can see that the dialog was opened while its answer is
    // still held back.
    asks.append(GuideAsk{context, hasPassword});
    // Without a completer the answer comes at once; with one the coroutine stays suspended until
    // the test completes it.
    if (hold) {
      co_await hold->wait();
    }
    co_return answer;
  }

  void spin() {
    // One round may not be enough, since a resumed coroutine can queue further work. The clock is
    // advanced by zero, so fake time stands still however often this runs.
    for (int i = 0; i < 5; ++i) {
      clock.advance(core::async::Duration(0));
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }

  // The tab shown over the configuration, its guide built.
  void showTab() {
    // Both are set to the opposite of what is asserted below, so values left by an earlier tab
    // cannot pass for this one's.
    guideHasPassword = true;
    onAction = nullptr;
    tab = new LanAnalysisAssetSyncTab(parts, &host);
    host.resize(900, 700);
    tab->resize(900, 700);
    host.show();
    spin();
    // A failed ASSERT leaves just this function, not the test, so callers wrap showTab() in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(container.read(lan::lanShareConfigProvider).hasValue());
    ASSERT_TRUE(onAction);
    ASSERT_FALSE(guideHasPassword);
  }

  // Members are destroyed in reverse order: the clock and its override are set up before the
  // container and outlive it, and the host, with a tab still in it, goes before the container.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  std::shared_ptr<GuideConfigGateway> gateway = std::make_shared<GuideConfigGateway>();
  core::state::ProviderContainer container{std::vector<core::state::Override>{
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(gateway)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
      analysisAssetSyncPeersProvider.overrideWithValue(QList<features::lan_sharing::LanPeerInfo>{}),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget host;
  LanAssetSyncParts parts;
  // The host owns the tab, but tests delete it early; this pointer then becomes null.
  QPointer<LanAnalysisAssetSyncTab> tab;
  std::function<void(const QString&)> onAction;
  bool guideHasPassword = true;
  QList<GuideAsk> asks;
  std::optional<QString> answer;
  std::shared_ptr<core::async::Completer<void>> hold;
};

TEST_F(AssetSyncTabGuide, SetPasswordSendsOnlyAGivenPassword) {
  struct Case {
    const char* name;
    std::optional<QString> answer;
    QStringList sent;
  };
  // A missing answer is a cancelled dialog, while an empty string is a dialog confirmed without
  // text; the two take different forms but must both send nothing.
  const Case cases[] = {
      {"given", QStringLiteral("correct-horse"), {QStringLiteral("password:correct-horse")}},
      {"cancelled", std::nullopt, {}},
      {"empty", QString(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A password set by the case before is forgotten.
    gateway->config.hasPassword = false;
    // The configuration was changed behind the provider's back, so it has to be read again before
    // the tab is shown.
    core::async::blockingWait(container.read(lan::lanShareConfigProvider.notifier()).refresh());
    // Cleared before the tab is built, so anything sent merely by opening it would count as well.
    gateway->calls.clear();
    asks.clear();
    answer = c.answer;
    ASSERT_NO_FATAL_FAILURE(showTab());
    onAction(QStringLiteral("set_password"));
    spin();
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks[0].context, tab.data());
    EXPECT_FALSE(asks[0].hasPassword);
    EXPECT_EQ(gateway->calls, c.sent);
    // Each case needs a tab of its own; the spin afterwards lets leftover work run while no tab
    // exists.
    delete tab.data();
    spin();
  }
}

TEST_F(AssetSyncTabGuide, ATabClosedWhileTheDialogIsOpenSendsNothing) {
  // Set before the action, so the dialog stays open until the completer is completed.
  hold = std::make_shared<core::async::Completer<void>>();
  // This answer would be sent if the tab were alive, so an empty call list can't be put down to a
  // missing password.
  answer = QStringLiteral("correct-horse");
  ASSERT_NO_FATAL_FAILURE(showTab());
  onAction(QStringLiteral("set_password"));
  spin();
  ASSERT_EQ(asks.size(), 1);
  EXPECT_EQ(asks[0].context, tab.data());
  EXPECT_FALSE(asks[0].hasPassword);
  // The order matters: the tab goes first, and the answer arrives after it, when the waiting
  // coroutine resumes with no tab left.
  delete tab.data();
  spin();
  hold->complete();
  spin();
  EXPECT_TRUE(gateway->calls.isEmpty());
}

// The guide's switches: a failure is told, and the guide keeps the configuration as stored.
TEST_F(AssetSyncTabGuide, AnEnableThatFailsIsToldAndNothingShowsAsOn) {
  std::vector<core::feedback::AppFeedbackEvent> notices;
  auto listening = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      // The provider's value is optional, and an empty one is no
                                      // notice.
                                      if (e) notices.push_back(*e);
                                    });
  struct Case {
    const char* action;
    // A pointer to the member lets one loop body switch off, check and restore a different field
    // in each case.
    bool lan::LanGlobalConfig::*field;
  };
  const Case cases[] = {{"enable_lan", &lan::LanGlobalConfig::enabled},
                        {"enable_asset_sync", &lan::LanGlobalConfig::shareAnalysisAssetSync}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    gateway->config.*c.field = false;
    // Built through the same conversion that makes a public failure of a gRPC status error, and
    // kept as a pointer so the gateway can raise it later.
    gateway->switchFailure = std::make_exception_ptr(core::services::grpcPublicFailureFromError(
        core::services::GrpcStatusError(14, "connection refused")));
    core::async::blockingWait(container.read(lan::lanShareConfigProvider.notifier()).refresh());
    // Emptied after the refresh, so the single notice expected below comes from showing the tab
    // and pressing the action.
    notices.clear();
    ASSERT_NO_FATAL_FAILURE(showTab());
    onAction(QString::fromLatin1(c.action));
    spin();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    // Asks the provider and not the gateway: the gateway's field stays false anyway, while a value
    // switched on too early would show here.
    EXPECT_FALSE(container.read(lan::lanShareConfigProvider).requireValue().*c.field);
    delete tab.data();
    spin();
    // Restored so that the next case has just its own switch off.
    gateway->config.*c.field = true;
  }
}

// The node agent's side of a sync, held by the test: one asset to pull, and the events it adds.
class HeldSyncClient final : public LanAnalysisAssetSyncClient {
 public:
  QCoro::Task<AnalysisAssetDiffView> diffWithPeer(QString, QString, QString, QList<int>) override {
    AnalysisAssetManifest asset;
    // No display name is set, so a view of this asset falls back to the label of type 1.
    asset.key.type = 1;
    asset.key.assetId = QStringLiteral("custom");
    asset.sha256 = QStringLiteral("abc123");
    AnalysisAssetDiffView diff;
    diff.remoteOnly = {AnalysisAssetManifestView(asset)};
    co_return diff;
  }
  QCoro::Task<AnalysisAssetApplyResult> pullFromPeer(AnalysisAssetManifestView, QString, AnalysisSyncPolicy) override {
    co_return AnalysisAssetApplyResult{};
  }
  core::async::Stream<AnalysisSyncEventView> syncWithPeers(bool, QList<int>, int, QString, QStringList, AnalysisSyncPolicy,
                                                           QString) override {
    // The arguments are ignored: whatever the tab asks for, it gets the events the test adds.
    return events.stream();
  }
  core::async::BroadcastStream<AnalysisSyncEventView> events;
};

// Typing in the peer search narrows the list and a sync's events come one after the other: the
// search keeps the focus and its text, a peer still listed keeps its tile, the panel its progress
// card and the page its scroll, and each event's figures show.
TEST_F(AssetSyncTabGuide, TheSearchAndASyncsEventsKeepTheFocusTheTilesAndTheScroll) {
  using features::lan_sharing::LanPeerInfo;
  using features::lan_sharing::LanServiceCapability;
  using features::lan_sharing::LanServiceCapabilityStatus;
  using features::lan_sharing::LanServiceCapabilityType;
  QList<LanPeerInfo> peers;
  // Peers p0 to p5 are named "Desk" and p6 and p7 "Lab". All are online with the same capability,
  // so the name decides which of them the search keeps.
  for (int n = 0; n < 8; ++n) {
    LanPeerInfo p;
    p.peerId = QStringLiteral("p%1").arg(n);
    p.displayName = (n < 6 ? QStringLiteral("Desk %1") : QStringLiteral("Lab %1")).arg(n);
    p.online = true;
    p.serviceCapabilities = {LanServiceCapability{LanServiceCapabilityType::analysisAssetSync, LanServiceCapabilityStatus::available, {}, {}}};
    peers << p;
  }
  HeldSyncClient client;
  // The fixture's container was built with an empty peer list, so this test needs its own, with
  // eight peers and the held client. The client is declared earlier and therefore outlives it.
  core::state::ProviderContainer local{std::vector<core::state::Override>{
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(gateway)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
      analysisAssetSyncPeersProvider.overrideWithValue(peers),
      lanAnalysisAssetSyncServiceProvider.overrideWithValue(static_cast<LanAnalysisAssetSyncClient*>(&client)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget window;
  core::state::attachScope(window, local);
  auto* page = new LanAnalysisAssetSyncTab({}, &window);
  // Kept small so that the page overflows and has something to scroll.
  window.resize(520, 420);
  page->resize(520, 420);
  window.show();
  spin();
  auto* search = page->findChild<QLineEdit*>(QStringLiteral("text_analysis_asset_sync_peer_search"));
  ASSERT_NE(search, nullptr);
  // Several widgets may carry the key, so the first one not hidden within the page is taken; a
  // peer filtered out gives null.
  const auto tile = [page](const char* id) {
    for (auto* w : page->findChildren<QWidget*>(core::debug::MCPDebugKeys::textAnalysisAssetSyncPeer(QString::fromLatin1(id)))) {
      if (w->isVisibleTo(page)) return w;
    }
    return static_cast<QWidget*>(nullptr);
  };
  // A guarded pointer shows whether the tile itself survived: a rebuilt tile would leave it null,
  // even if the new one looked the same.
  QPointer<QWidget> lab = tile("p6");
  ASSERT_TRUE(lab);
  ASSERT_NE(tile("p1"), nullptr);
  search->setFocus();
  // The keys arrive one by one, so the list is narrowed while the field is in use, and focus has
  // to survive that.
  QTest::keyClicks(search, QStringLiteral("Lab"));
  spin();
  ASSERT_TRUE(lab);
  EXPECT_EQ(tile("p6"), lab.data());
  EXPECT_EQ(tile("p1"), nullptr);
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(search->text(), QStringLiteral("Lab"));

  auto* pull = page->findChild<QPushButton*>(QStringLiteral("text_analysis_asset_sync_pull_peer"));
  ASSERT_NE(pull, nullptr);
  pull->click();
  spin();
  AnalysisSyncEvent event;
  event.peerId = QStringLiteral("p6");
  event.completedPeers = 0;
  event.totalPeers = 1;
  event.completedAssets = 1;
  event.totalAssets = 4;
  // The event has no message and no known type; its figures alone must produce "0/1 节点，1/4 资产".
  client.events.add(AnalysisSyncEventView(event));
  spin();
  // Held as a guarded pointer, so the check after the second event fails if the card was rebuilt
  // instead of updated.
  QPointer<QWidget> progress = page->findChild<QWidget*>(QStringLiteral("text_analysis_asset_sync_progress"));
  ASSERT_TRUE(progress);
  ASSERT_TRUE(progress->isVisibleTo(page));
  // Collects the labels anew on each call, since their texts change with the events.
  const auto progressTexts = [&progress] {
    QStringList texts;
    for (auto* label : progress->findChildren<QLabel*>()) texts << label->text();
    return texts;
  };
  EXPECT_TRUE(progressTexts().contains(QStringLiteral("0/1 节点，1/4 资产"))) << progressTexts().join(u'|').toStdString();
  QScrollArea* scroll = nullptr;
  // Climbs from the search field to the nearest scroll area around it, so an unrelated one
  // elsewhere in the page is not picked.
  for (auto* w = search->parentWidget(); w != nullptr && scroll == nullptr; w = w->parentWidget()) {
    scroll = qobject_cast<QScrollArea*>(w);
  }
  ASSERT_NE(scroll, nullptr);
  // With nothing to scroll the position would be 0 before and after, and the comparison below
  // would prove nothing.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // The middle is used so that a jump to the top or to the bottom would both be noticed.
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
  const int at = scroll->verticalScrollBar()->value();
  // Focus is given back after the pull and the scrolling, so the check below concerns the second
  // event alone.
  search->setFocus();

  // Just the finished assets change, from 1 to 3, so the card must go from 1/4 to 3/4 while
  // everything else stays put.
  event.completedAssets = 3;
  client.events.add(AnalysisSyncEventView(event));
  spin();
  ASSERT_TRUE(progress);
  ASSERT_TRUE(lab);
  EXPECT_TRUE(progressTexts().contains(QStringLiteral("0/1 节点，3/4 资产"))) << progressTexts().join(u'|').toStdString();
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  // Ends the stream while page, container and client still exist, and the spin lets the tab take
  // in the end before they are destroyed.
  client.events.close();
  spin();
}

}  // namespace
}  // namespace features::text_analysis
