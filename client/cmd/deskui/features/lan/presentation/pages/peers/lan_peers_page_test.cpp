// The peers page's channel switch over a fake LAN configuration: turning the channel on without a
// password asks for one (through the program's one password dialog, answered here by the test); a
// cancelled dialog sends nothing and leaves the channel off; a password that is set turns the
// channel on.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/lan_password_prompt.h"
#include "features/lan/presentation/pages/peers/lan_peers_page.h"
#include "features/lan/presentation/pages/peers/peer_directory_list.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "testing/failing_calls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <utility>
#include <vector>

namespace features::lan_sharing {
namespace {

// Stands in for the node agent's stored LAN configuration. Writes are logged in `calls` in the
// order they arrive and change `config`; reads are not logged. A test steers it by setting the
// public fields between calls, and the page learns of such a change at its next read.
class ChannelConfigFake final : public lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<lan::LanGlobalConfig> getConfig() override {
    // The body is a coroutine, so the exception does not leave the call itself: it is kept in the
    // task and raised where the caller awaits it, as a failed remote read would be.
    if (readFailure) std::rethrow_exception(readFailure);
    // Hands out a copy of the configuration as it is now, so a later change to `config` reaches
    // the page only through another read.
    co_return std::as_const(config);
  }
  QCoro::Task<void> updateSwitch(QString key, bool value) override {
    // Logged before the failure below is raised, so a refused switch still appears in `calls`.
    // Switching the channel on logs "enabled=on".
    calls << key + (value ? QStringLiteral("=on") : QStringLiteral("=off"));
    if (switchFailure) std::rethrow_exception(switchFailure);
    // Only the channel's own key changes the stored state; another key is logged and otherwise
    // ignored. With `keepsSwitch` false the call succeeds and the next read still shows the old
    // value.
    if (key == QLatin1String("enabled") && keepsSwitch) config.enabled = value;
    co_return;
  }
  QCoro::Task<void> setPassword(QString password) override {
    // The password text lives on only in this log entry; the configuration records just that there
    // is one, which the next read reports.
    calls << QStringLiteral("password:") + password;
    config.hasPassword = true;
    co_return;
  }
  QCoro::Task<void> setPeerNickname(QString, QString) override { co_return; }

  // What the node agent holds. Tests also write it directly, and must then refresh the provider
  // before the page can show it.
  lan::LanGlobalConfig config;
  // Set: reading the configuration fails with it.
  std::exception_ptr readFailure;
  // Set: a switch raises it.
  std::exception_ptr switchFailure;
  // False: a switch answers without an error and keeps nothing.
  bool keepsSwitch = true;
  // Every write except a nickname, oldest first, so comparing the whole list checks the order as
  // well as the content.
  QStringList calls;
};

// The answers the password dialog gives, in turn; records who asked with which wording.
struct ScriptedPasswordPrompt final {
  // Taken from the front, one for each ask. `nullopt` stands for a dialog the user cancelled.
  QList<std::optional<QString>> answers;
  QList<bool> asked;  // hasExistingPassword of each ask
  LanPasswordPrompt prompt() {
    // The coroutine gets its state as a parameter, which is kept in its frame; a lambda's captures
    // live in the lambda object and could be gone when the coroutine resumes. What is passed is a
    // plain pointer to this object, so the script has to outlive the container that holds the
    // prompt. The tests declare it before the container for that reason.
    return core::async::bindFrame(
        [](auto* self, QWidget*, bool existing) -> QCoro::Task<std::optional<QString>> {
          self->asked.append(existing);
          // With no answers left the prompt acts as cancelled, so an unexpected further ask sends
          // no password and still shows up in `asked`.
          co_return self->answers.isEmpty() ? std::nullopt : self->answers.takeFirst();
        },
        this);
  }
};

// Runs both event queues several times, because work done in one round can post more for the next.
// It does not move the fake clock: a wait on that clock stays pending until the test advances it.
void channelSpin() {
  for (int i = 0; i < 5; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Calls `switchChannel` directly, twice on the same page: first with a cancelled prompt, then with
// a password. The log of the fake shows what was sent and in which order.
TEST(LanPeersPageTest, TurningTheChannelOnAsksForAPasswordFirst) {
  core::async::FakeClock clock;
  // Put in place before the container and the page exist, so the waits they start run on the fake
  // clock.
  core::async::ScopedClockOverride use(clock);
  auto config = std::make_shared<ChannelConfigFake>();
  // A local that the container reaches through a shared pointer, so it must be declared before the
  // container and be destroyed after it.
  testing::FakeLanNodesGateway nodes;
  nodes.listing.ready = QList<LanPeerInfo>{};
  ScriptedPasswordPrompt passwords;
  // One answer for each call below: the first cancels, the second gives a password.
  passwords.answers = {std::nullopt, QStringLiteral("correct-horse")};
  core::state::ProviderContainer container({
      lanPasswordPromptProvider.overrideWithValue(passwords.prompt()),
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  });
  // Declared after the container, so the host and the page it owns are destroyed first, while the
  // providers they watch still exist.
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new LanPeersPage(&host);
  host.resize(1100, 800);
  // The host has no layout here, so resizing it does not resize the page; the page needs its own
  // size.
  page->resize(1100, 800);
  host.show();
  channelSpin();
  // The configuration must have been read before the switch is tried. `requireValue` below depends
  // on it too.
  ASSERT_TRUE(container.read(lan::lanShareConfigProvider).hasValue());

  // Cancelled: nothing is sent and the channel stays off.
  auto first = page->switchChannel(true);
  channelSpin();
  EXPECT_EQ(passwords.asked, QList<bool>{false});  // the set wording
  // The cancelled path is finished without any move of the clock: it ends before the page's wait.
  EXPECT_TRUE(first.isReady());
  EXPECT_TRUE(config->calls.isEmpty());
  EXPECT_FALSE(container.read(lan::lanShareConfigProvider).requireValue().enabled);

  // A password given: it is set, then the channel goes on.
  auto second = page->switchChannel(true);
  channelSpin();
  EXPECT_EQ(passwords.asked.size(), 2);
  // The password has to arrive before the switch. The list holds both calls and nothing else,
  // which also shows that the cancelled attempt added none.
  EXPECT_EQ(config->calls, (QStringList{QStringLiteral("password:correct-horse"), QStringLiteral("enabled=on")}));
  EXPECT_TRUE(container.read(lan::lanShareConfigProvider).requireValue().enabled);
  clock.advance(core::async::Duration(1000));  // the page's wait before it refreshes
  channelSpin();
  // Checked only after the clock has moved, because the wait at the end of a successful switch
  // runs on the fake clock.
  EXPECT_TRUE(second.isReady());
}

// However the channel switch fails, the page says why and the switch shows what the node agent
// holds; switched on with a new password, a refused switch says the password was set.
TEST(LanPeersPageTest, AChannelSwitchThatFailsSaysWhyAndShowsTheStoredChannel) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto config = std::make_shared<ChannelConfigFake>();
  testing::FakeLanNodesGateway nodes;
  nodes.listing.ready = QList<LanPeerInfo>{};
  ScriptedPasswordPrompt passwords;
  core::state::ProviderContainer container({
      lanPasswordPromptProvider.overrideWithValue(passwords.prompt()),
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new LanPeersPage(&host);
  host.resize(1100, 800);
  page->resize(1100, 800);
  host.show();
  channelSpin();
  std::vector<core::feedback::AppFeedbackEvent> notices;
  // The listener writes to `notices` by reference, so the vector is declared first and outlives
  // the subscription.
  auto listening = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      // The provider's state can be empty, meaning there is no
                                      // notice; only real events are collected.
                                      if (e) notices.push_back(*e);
                                    });
  auto* channelSwitch = page->findChild<QAbstractButton*>(QStringLiteral("lan_channel_switch"));
  ASSERT_NE(channelSwitch, nullptr);
  struct Case {
    const char* name;
    bool hasPassword;
    bool on;
    const char* said;  // how the notice begins
  };
  // The wanted state and the stored password make the three cases. Only the second has to ask for
  // a password, so its notice begins by saying that the global LAN password was set, and then
  // tells of the failure.
  const Case cases[] = {{"on with a password", true, true, "LAN 通道"},
                        {"on with a new password", false, true, "全局 LAN 密码已设置，但"},
                        {"off", true, false, "LAN 通道"}};
  // Each way is a name and an exception. Together with the cases this gives every kind of failure
  // for each direction of the switch.
  auto ways = deskui_testing::transportFailures();
  ways.push_back({"a bad answer", std::make_exception_ptr(core::services::CommonPublicFailure(
                                      1500, core::services::CommonPublicFailureKind::internal, false))});
  // A null exception means that the switch call itself succeeds. With `keepsSwitch` false the
  // value is still not stored, so the failure shows only when the configuration is read back.
  ways.push_back({"an answer without the value", nullptr});
  for (const auto& c : cases) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      // Each pass starts from a fresh configuration: a pass that sets a password leaves
      // `hasPassword` true in the fake, and the next one would no longer be asked.
      config->config = lan::LanGlobalConfig{};
      // The stored state is the opposite of the wanted one. For "off" the channel starts on, so a
      // failed switch must leave it on.
      config->config.enabled = !c.on;
      config->config.hasPassword = c.hasPassword;
      (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
      // Lets the page take over the reset configuration before the switch is tried; otherwise it
      // would act on what the previous pass left.
      channelSpin();
      config->switchFailure = way.error;
      config->keepsSwitch = false;
      // Assigned, not appended, so an answer that a case with a stored password leaves unused does
      // not pile up for a later pass.
      passwords.answers = {QStringLiteral("correct-horse")};
      notices.clear();
      auto task = page->switchChannel(c.on);
      channelSpin();
      // Moves past the page's wait, so that the task can end and the final state can be checked.
      clock.advance(core::async::Duration(1000));
      channelSpin();
      EXPECT_TRUE(task.isReady());
      // Exactly one notice: a failure told twice, for example once for the call and once for the
      // read back, would fail here.
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
      const QString said = notices.back().message;
      // Without an error the switch read back unchanged: that it did not take effect.
      EXPECT_TRUE(said.startsWith(QString::fromUtf8(way.error ? c.said : "LAN 通道未生效"))) << said.toStdString();
      // The same value is checked in three places: in the fake's store, in the provider's state
      // and on the button. For "on with a password" all three must be off, although the user asked
      // for on.
      EXPECT_EQ(config->config.enabled, !c.on);
      EXPECT_EQ(container.read(lan::lanShareConfigProvider).requireValue().enabled, !c.on);
      EXPECT_EQ(channelSwitch->isChecked(), !c.on);
    }
  }
  // Taken: the switch shows it, and only a new password is told.
  config->switchFailure = nullptr;
  config->keepsSwitch = true;
  // Off and without a password again, so this run goes through the prompt and the notice about the
  // new password can appear.
  config->config = lan::LanGlobalConfig{};
  (void)container.read(lan::lanShareConfigProvider.notifier()).refresh();
  channelSpin();
  passwords.answers = {QStringLiteral("correct-horse")};
  notices.clear();
  auto on = page->switchChannel(true);
  channelSpin();
  clock.advance(core::async::Duration(1000));
  channelSpin();
  // The listener stayed active through the whole loop, so the clearing above is what makes this
  // count cover the successful switch alone.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_TRUE(channelSwitch->isChecked());
}

// Two failures at different moments: first the page has never read a configuration, later it has
// one and only the read after the switch fails.
TEST(LanPeersPageTest, AConfigurationThatCannotBeReadIsFailedWithARetryAndAsksForNoPassword) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto config = std::make_shared<ChannelConfigFake>();
  // Set before the container and the page are made, so already the first read fails.
  config->readFailure = std::make_exception_ptr(core::services::StateError(QStringLiteral("down")));
  testing::FakeLanNodesGateway nodes;
  nodes.listing.ready = QList<LanPeerInfo>{};
  ScriptedPasswordPrompt passwords;
  // An answer is ready although the first attempt must not ask. A wrong ask would therefore take
  // it and send a password, which the checks below would see. Left untouched, it serves the second
  // attempt.
  passwords.answers = {QStringLiteral("correct-horse")};
  core::state::ProviderContainer container({
      lanPasswordPromptProvider.overrideWithValue(passwords.prompt()),
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* page = new LanPeersPage(&host);
  host.resize(1100, 800);
  page->resize(1100, 800);
  host.show();
  channelSpin();
  // Visible here means not hidden between the widget and the page, whether or not the window is on
  // screen. A widget that was never created counts as not shown, which suits the setup prompt, as
  // the page may not have made one yet.
  const auto shown = [page](const char* name) {
    auto* w = page->findChild<QWidget*>(QString::fromLatin1(name));
    return w != nullptr && w->isVisibleTo(page);
  };
  EXPECT_TRUE(shown("lan_status_retry"));
  EXPECT_FALSE(shown("lan_channel_switch"));
  EXPECT_FALSE(shown("lan_setup_prompt"));
  auto on = page->switchChannel(true);
  channelSpin();
  EXPECT_TRUE(passwords.asked.isEmpty());
  EXPECT_TRUE(config->calls.isEmpty());

  // Read again: the channel off without a password asks for one; when the password and the switch
  // go through but the configuration cannot be read back, the page says it could not read it.
  config->readFailure = nullptr;
  // Goes through the button a user would press, so this also checks that the retry is wired to a
  // new read.
  page->findChild<QPushButton*>(QStringLiteral("lan_status_retry"))->click();
  channelSpin();
  EXPECT_TRUE(shown("lan_channel_switch"));
  EXPECT_TRUE(shown("lan_setup_prompt"));
  // Fails again only after a good read. The switch therefore starts from a known configuration,
  // off and without a password, and both writes go through before the read back fails.
  config->readFailure = std::make_exception_ptr(core::services::StateError(QStringLiteral("down")));
  auto enable = page->switchChannel(true);
  channelSpin();
  EXPECT_EQ(config->calls, (QStringList{QStringLiteral("password:correct-horse"), QStringLiteral("enabled=on")}));
  // The failed read replaces the provider's value with an error, so the page returns to the retry
  // and hides the setup prompt, although the password was stored.
  EXPECT_TRUE(container.read(lan::lanShareConfigProvider).hasError());
  EXPECT_TRUE(shown("lan_status_retry"));
  EXPECT_FALSE(shown("lan_setup_prompt"));
  // Lets a wait still pending on the fake clock run out while the page and the container exist.
  clock.advance(core::async::Duration(1000));
  channelSpin();
}

// Holds back the policy until the test completes `loaded`, so a test can choose whether the
// sharing switches arrive with the rest of the header or later.
class PolicyFake final : public SpacePolicyGateway {
 public:
  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) override {
    co_await loaded.wait();  // the switches come after the rest of the header
    // Filled by position: the space first, then six flags in the order the struct declares them. A
    // new order of those fields would change the meaning here without a compile error.
    co_return SpaceCapabilityPolicy{spaceId, true, true, true, false, true, false};
  }
  core::async::Completer<void> loaded;
  // Echoes the policy and stores nothing, so a later `getPolicy` again gives the fixed answer
  // above.
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy policy) override { co_return policy; }
};

// Signed in, the header holds the space's sharing switches too. The page is one scroll area: the
// header whole at its full height, the peer list below it as high as the view (a few rows at
// least), and the overview's cards keep their columns through a click and a resize to the same size.
TEST(LanPeersPageTest, OneScrollAreaHoldsTheWholeHeaderAndAPeerListAsHighAsTheView) {
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  auto config = std::make_shared<ChannelConfigFake>();
  config->config.enabled = true;
  config->config.hasPassword = true;
  testing::FakeLanNodesGateway nodes;
  QList<LanPeerInfo> peers;
  for (int i = 0; i < 7; ++i) {
    // The last argument makes peers 0 to 4 online and 5 and 6 offline.
    auto peer = testing::testPeer(QStringLiteral("peer-%1").arg(i), QStringLiteral("Peer %1").arg(i), i < 5);
    peer.address = QStringLiteral("192.168.1.%1:50051").arg(20 + i);
    peer.serviceCapabilities = {{LanServiceCapabilityType::channel, LanServiceCapabilityStatus::available},
                                {LanServiceCapabilityType::fileSharing, LanServiceCapabilityStatus::available},
                                {LanServiceCapabilityType::kbSearch, LanServiceCapabilityStatus::available}};
    // Peers 0, 2, 4 and 6 have two knowledge bases and the others none, so the listed peers do not
    // all carry the same content.
    if (i % 2 == 0) peer.knowledgeBases = {LanKBInfo{QStringLiteral("kb-1"), QStringLiteral("Handbook")}, LanKBInfo{QStringLiteral("kb-2"), QStringLiteral("Reports")}};
    peers.append(peer);
  }
  nodes.listing.ready = peers;
  // The peers are bound by value and the query is ignored, so each view or filter the page picks
  // gets the same seven.
  nodes.queryAnswer = core::async::bindFrame(
      [](auto peers, const LanPeerQuery&) -> QCoro::Task<LanPeerQueryResult> {
        LanPeerQueryResult result;
        for (const auto& peer : peers) result.items.append(LanPeerListItem{peer});
        result.totalCount = static_cast<int>(peers.size());
        co_return result;
      },
      peers);
  PolicyFake policies;
  testing::FakeP2PMonitorGateway monitor;
  core::state::ProviderContainer container({
      lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
      lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
      spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(policies)),
      p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor)),
      auth::isLoggedInProvider.overrideWithValue(true),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
  });
  QWidget host;
  core::state::attachScope(host, container);
  // With a layout the page follows each resize of the host; without margins it has exactly the
  // host's size.
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(0, 0, 0, 0);
  auto* page = new LanPeersPage(&host);
  column->addWidget(page);
  host.resize(1040, 750);
  host.show();
  // Advancing by zero releases delays that are already due without letting time pass. It is
  // repeated because one round can start another delay or layout pass.
  const auto settle = [&clock] {
    for (int i = 0; i < 4; ++i) {
      clock.advance(core::async::Duration(0));
      channelSpin();
    }
  };
  settle();
  // Completed after the first layout, so the sharing switches enter a header that is already laid
  // out and it has to grow.
  policies.loaded.complete();
  // Positions are relative to each card's parent, so scrolling the page does not change them; only
  // a new arrangement of the cards does.
  const auto cardPlaces = [page] {
    QList<QPoint> places;
    for (auto* card : page->findChildren<QWidget*>()) {
      if (card->objectName().startsWith(QStringLiteral("lan_capability_metric_"))) places.append(card->pos());
    }
    return places;
  };
  // The window made smaller and larger again, as a user does.
  for (const QSize size : {QSize(760, 560), QSize(1040, 750), QSize(600, 420), QSize(760, 560)}) {
    host.resize(size);
    settle();
    const auto where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
    ASSERT_EQ(page->findChildren<QScrollArea*>(QStringLiteral("lan_peers_scroll")).size(), 1);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("lan_peers_scroll"));
    auto* header = page->findChild<QWidget*>(QStringLiteral("lan_peers_header"));
    ASSERT_NE(header, nullptr);
    // Makes sure that the late switches are in the page; without them the header measured below
    // would be shorter than the real one.
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("lan_space_capability_card")), nullptr);
    // No scroll area of its own above the list, and the header is not squeezed: every panel whole.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(header->parentWidget()), nullptr) << where;
    // The header's content wraps, so the height it needs depends on its width. Less than that
    // height would mean that panels are cut or squeezed.
    EXPECT_GE(header->height(), header->heightForWidth(header->width())) << where;
    const int headerBottom = header->mapTo(page, QPoint(0, header->height())).y();
    // Both edges are mapped to the page before they are compared, as the header and the list need
    // not share a parent.
    const int listTop = page->directory()->mapTo(page, QPoint(0, 0)).y();
    EXPECT_LE(headerBottom, listTop) << where;
    // The list below is as high as the view, so it fills the view once the header scrolled away.
    const int view = scroll->viewport()->height();
    // Allows 80 pixels of slack. With a view of 300 the list must reach 320 - 80 = 240, with a
    // view of 700 it must reach 620.
    EXPECT_GE(page->directory()->height(), std::max(kLanPeersBodyMinHeight, view) - 80) << where;
    // A fixed floor of 248 pixels, stricter than the check above as long as the view is lower than
    // 328.
    EXPECT_GE(page->directory()->height(), 4 * 62) << where;
    // A click on a card leaves every card where it was.
    const auto before = cardPlaces();
    // Stops the test if the cards are not found; two empty lists would otherwise compare as equal.
    ASSERT_EQ(before.size(), 5);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("lan_capability_metric_fileSharing")), Qt::LeftButton);
    settle();
    EXPECT_EQ(cardPlaces(), before) << where;
    // Back to all peers, so each size starts with the same card picked.
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("lan_capability_metric_all")), Qt::LeftButton);
    settle();
  }
  // The same size again lays the cards out as before.
  const auto at760 = cardPlaces();
  host.resize(1040, 750);
  settle();
  host.resize(760, 560);
  settle();
  EXPECT_EQ(cardPlaces(), at760);
}

// A page over a channel that is on, with peers listed; its fakes stay the test's.
struct OpenPeersPage {
  // Opens the page in the order the fakes need: configuration and peers are filled in before the
  // page is built, and the peer stream gets its snapshot only after a first round of events.
  OpenPeersPage(QList<LanPeerInfo> peers, QSize size, std::vector<core::state::Override> more = {})
      : config(std::make_shared<ChannelConfigFake>()), container(overridesWith(std::move(more))) {
    config->config.enabled = true;
    config->config.hasPassword = true;
    nodes.listing.ready = peers;
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    page = new LanPeersPage(&host);
    column->addWidget(page);
    host.resize(size);
    host.show();
    // Keyboard focus needs an active window; without it `QApplication::focusWidget()` would not
    // report the field or button a test focused.
    QApplication::setActiveWindow(&host);
    policies.loaded.complete();
    spin();
    // The stream exists only once something has subscribed, which is what the round of events
    // before this allows. The snapshot repeats the listed peers, so it changes nothing by itself.
    if (!nodes.streams.sources.empty()) nodes.streams.last().add(LanPeerEvent{LanPeerEventType::snapshot, peers});
    spin();
  }
  void spin() {
    for (int i = 0; i < 4; ++i) {
      clock.advance(core::async::Duration(0));
      channelSpin();
    }
  }
  // Runs while the container is being initialized, so it may use only members declared before
  // `container`. The test's own overrides follow the common ones.
  std::vector<core::state::Override> overridesWith(std::vector<core::state::Override> more) {
    std::vector<core::state::Override> all{
        lan::lanGlobalConfigServiceProvider.overrideWithValue(std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
        lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
        spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(policies)),
        p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor)),
        auth::isLoggedInProvider.overrideWithValue(true),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public")),
    };
    for (auto& o : more) all.push_back(std::move(o));
    return all;
  }

  // The order of the members matters. They are built from top to bottom, so the clock and the
  // fakes exist before the container refers to them; they are destroyed from bottom to top, so the
  // host takes the page down before the container and the fakes go.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use{clock};
  std::shared_ptr<ChannelConfigFake> config;
  testing::FakeLanNodesGateway nodes;
  PolicyFake policies;
  testing::FakeP2PMonitorGateway monitor;
  core::state::ProviderContainer container;
  QWidget host;
  // Owned by `host` through Qt's parent relation; not deleted here.
  LanPeersPage* page = nullptr;
};

// A peer event sets the status text and the overview's counts on the same widgets; the typed
// search and the header's scroll stay where they were.
TEST(LanPeersPageTest, APeerEventKeepsTheHeadersWidgetsTheTypedSearchAndTheScroll) {
  // The window is low on purpose of the scroll check: the content must be higher than the view, or
  // the scroll bar would have no range to hold a position in.
  OpenPeersPage open({testing::testPeer("p1", "Alpha"), testing::testPeer("p2", "Beta")}, QSize(760, 460));
  auto* page = open.page;
  // A `QPointer` turns null when its widget is destroyed, so testing these again after the event
  // shows that the header was updated and not rebuilt.
  QPointer<QLabel> status = page->findChild<QLabel*>(QStringLiteral("lan_status_text"));
  QPointer<QWidget> channelSwitch = page->findChild<QWidget*>(QStringLiteral("lan_channel_switch"));
  QPointer<QWidget> files = page->findChild<QWidget*>(QStringLiteral("lan_capability_metric_fileSharing"));
  ASSERT_TRUE(status && channelSwitch && files);
  EXPECT_TRUE(status->text().contains(QStringLiteral("2")));
  page->setSearchOpen(true);
  open.spin();
  auto* field = page->findChild<QLineEdit*>(QStringLiteral("lan_peer_search_field"));
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("192.168"));
  auto* header = page->findChild<QScrollArea*>(QStringLiteral("lan_peers_scroll"));
  ASSERT_NE(header, nullptr);
  auto* bar = header->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The middle, so a jump to either end would be noticed.
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  auto third = testing::testPeer("p3", "Gamma");
  third.serviceCapabilities = {{LanServiceCapabilityType::fileSharing, LanServiceCapabilityStatus::available}};
  // The event carries only the new peer. The status must then say 3, the two known peers plus this
  // one, and the file sharing card 1, as Gamma is the one that offers it.
  open.nodes.streams.last().add(LanPeerEvent{LanPeerEventType::online, {third}});
  open.spin();
  ASSERT_TRUE(status && channelSwitch && files);
  EXPECT_TRUE(status->text().contains(QStringLiteral("3"))) << status->text().toStdString();
  EXPECT_TRUE(files->accessibleName().contains(QString::fromUtf8("1 个节点"))) << files->accessibleName().toStdString();
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), QStringLiteral("192.168"));
  EXPECT_EQ(bar->value(), position);

  // An overview card is a button a screen reader presses: it picks the listed peers.
  auto* iface = QAccessible::queryAccessibleInterface(files);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  // Presses through the accessibility interface, without a mouse event, and must change the
  // directory's view just as a click does.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(page->directory()->view(), LanPeerView::fileSharing);
}

TEST(LanPeersPageTest, ASearchAgainKeepsTheCardOfAPeerFoundBefore) {
  OpenPeersPage open({testing::testPeer("p1", "Alpha")}, QSize(1040, 750));
  auto* page = open.page;
  page->setSearchOpen(true);
  // The search is driven through its provider, so the test decides exactly when each answer
  // arrives, without typing.
  auto& search = open.container.read(peerSearchProvider.notifier());
  auto first = testing::testPeer("p1", "Alpha", false);
  open.nodes.search.ready = PeerSearchResult{{first}};
  (void)search.search(QStringLiteral("p1"));
  open.spin();
  QPointer<QWidget> card = page->findChild<QWidget*>(QStringLiteral("lan_search_result"));
  ASSERT_TRUE(card);

  // The same peer with a changed state: its card should be updated in place while the second
  // answer adds another.
  first.online = true;
  open.nodes.search.ready = PeerSearchResult{{first, testing::testPeer("p9", "Omega")}};
  (void)search.search(QStringLiteral("p"));
  open.spin();
  ASSERT_TRUE(card);
  QStringList names;
  for (auto* c : page->findChildren<QWidget*>(QStringLiteral("lan_search_result"))) {
    // Cards that are hidden are left out, so the count is of the results the user sees.
    if (c->isVisibleTo(page)) names << c->accessibleName();
  }
  EXPECT_EQ(names.size(), 2) << names.join('|').toStdString();
  // The surviving card must still be one of the shown ones; a kept but hidden widget would not be
  // enough.
  EXPECT_TRUE(names.contains(card->accessibleName()));
}

// The dialog is a window of its own, so it is looked for among the top-level widgets and not below
// the page. A closed dialog that still exists is skipped, and null means that none is shown.
core::widgets::ResponsiveDialog* shownPeerInfo() {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<core::widgets::ResponsiveDialog*>(top);
        d != nullptr && d->isVisible() && d->objectName() == QLatin1String("lan_peer_info_dialog")) {
      return d;
    }
  }
  return nullptr;
}

// A click that comes to the window with no hover before it (no move, no enter) opens what the
// row, its info button and the overview's cards open, once.
TEST(LanPeersPageTest, AClickWithNoHoverBeforeItOpensWhatTheRowAndItsButtonsOpen) {
  const LanPeerInfo alpha = testing::testPeer("p1", "Alpha");
  OpenPeersPage open({alpha}, QSize(1040, 750));
  open.nodes.queryAnswer = core::async::bindFrame(
      [](auto alpha, const LanPeerQuery&) -> QCoro::Task<LanPeerQueryResult> {
        LanPeerQueryResult result;
        result.items.append(LanPeerListItem{alpha});
        result.totalCount = 1;
        co_return result;
      },
      alpha);
  // The page already asked for its first rows while it was opened, before this answer was set, so
  // the directory has to ask again.
  open.page->directory()->retryPages();
  open.spin();
  auto* scroll = open.page->findChild<QScrollArea*>(QStringLiteral("lan_peers_scroll"));
  ASSERT_NE(scroll, nullptr);
  const auto clickAt = [&](QWidget* target) {
    // The target may lie outside the visible part of the page, where a point in the window would
    // hit something else.
    scroll->ensureWidgetVisible(target);
    open.spin();
    const QPoint at = target->mapTo(&open.host, target->rect().center());
    QWidget* hit = open.host.childAt(at);
    // The hit may be the target or a child inside it. A failed assertion leaves only this lambda,
    // so the test goes on with its next check.
    ASSERT_TRUE(hit == target || target->isAncestorOf(hit)) << target->objectName().toStdString();
    // Sent to the window and not to the widget, so Qt itself finds the receiver from the position,
    // as it does for a real click.
    QTest::mousePress(open.host.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(open.host.windowHandle(), Qt::LeftButton, {}, at);
    open.spin();
  };
  for (const char* name : {"lan_peer_tile_name", "lan_peer_info"}) {
    SCOPED_TRACE(name);
    auto* target = open.page->directory()->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(target, nullptr);
    clickAt(target);
    auto* dialog = shownPeerInfo();
    ASSERT_NE(dialog, nullptr);
    dialog->done(0);
    open.spin();
    // After one close no dialog may be left. This catches a click that opened two, and makes sure
    // the next pass sees a new dialog.
    EXPECT_EQ(shownPeerInfo(), nullptr);
  }
  auto* files = open.page->findChild<QWidget*>(QStringLiteral("lan_capability_metric_fileSharing"));
  ASSERT_NE(files, nullptr);
  clickAt(files);
  EXPECT_EQ(open.page->directory()->view(), LanPeerView::fileSharing);
}

// New pages of the directory set the rows they share on the same widgets: the focused button, the
// list's scroll and the kept rows stay while a peer goes offline, one comes and one goes.
TEST(LanPeersPageTest, TheDirectoryKeepsItsRowsTheFocusedButtonAndTheScrollWhenPeersChange) {
  OpenPeersPage open({testing::testPeer("p0", "Alpha")}, QSize(1040, 750));
  auto* directory = open.page->directory();
  QList<LanPeerInfo> listed;
  // Thirty rows, enough for the directory to scroll; the assertion on the scroll bar below depends
  // on it.
  for (int i = 0; i < 30; ++i) listed.append(testing::testPeer(QStringLiteral("p%1").arg(i), QStringLiteral("Peer %1").arg(i)));
  // Bound as a pointer, so the next query sees the changes made to `listed` below. The list must
  // therefore outlive the page's queries on it.
  open.nodes.queryAnswer = core::async::bindFrame(
      [](auto* listed, const LanPeerQuery&) -> QCoro::Task<LanPeerQueryResult> {
        LanPeerQueryResult result;
        for (const auto& peer : *listed) result.items.append(LanPeerListItem{peer});
        result.totalCount = static_cast<int>(listed->size());
        co_return result;
      },
      &listed);
  directory->retryPages();
  open.spin();
  // Looks for the name followed by the full-width comma, so that "Peer 2" does not also match
  // "Peer 20". Hidden rows are skipped.
  const auto rowOf = [directory](const QString& name) -> QWidget* {
    for (auto* row : directory->findChildren<QWidget*>(QStringLiteral("lan_peer_row"))) {
      auto* tile = row->findChild<QWidget*>(QStringLiteral("lan_peer_tile"));
      if (row->isVisibleTo(directory) && tile->accessibleName().startsWith(name + QString::fromUtf8("，"))) return row;
    }
    return nullptr;
  };
  QPointer<QWidget> third = rowOf(QStringLiteral("Peer 3"));
  QPointer<QWidget> fifth = rowOf(QStringLiteral("Peer 5"));
  ASSERT_TRUE(third && fifth);
  // Taken from a row that is itself unchanged, so its focus can be lost only through the update of
  // the rows around it.
  QPointer<QWidget> info = fifth->findChild<QWidget*>(QStringLiteral("lan_peer_info"));
  ASSERT_TRUE(info && info->isVisibleTo(directory));
  info->setFocus();
  auto* body = directory->findChild<QScrollArea*>(QStringLiteral("lan_peer_directory_body"));
  ASSERT_NE(body, nullptr);
  auto* bar = body->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum() / 2);
  const int position = bar->value();

  // Peer 3 goes offline, Peer 29 leaves and a newcomer takes index 10, which moves Peer 10 and
  // those after it down by one. The length stays 30, so the list keeps its height and the scroll
  // position can be compared.
  listed[3].online = false;
  listed.removeLast();
  listed.insert(10, testing::testPeer("p-new", "Newcomer"));
  directory->retryPages();
  open.nodes.streams.last().add(LanPeerEvent{LanPeerEventType::online, {testing::testPeer("p-new", "Newcomer")}});
  open.spin();
  ASSERT_TRUE(third && fifth && info);
  // Compares the widgets themselves: the row found by name now must be the one found before, with
  // its text changed to offline.
  EXPECT_EQ(rowOf(QStringLiteral("Peer 3")), third.data());
  EXPECT_TRUE(third->findChild<QWidget*>(QStringLiteral("lan_peer_tile"))->accessibleName().contains(QString::fromUtf8("离线")));
  EXPECT_NE(rowOf(QStringLiteral("Newcomer")), nullptr);
  EXPECT_EQ(rowOf(QStringLiteral("Peer 29")), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), info.data());
  EXPECT_EQ(bar->value(), position);

  // A row's tap is a button a screen reader presses.
  auto* iface = QAccessible::queryAccessibleInterface(fifth->findChild<QWidget*>(QStringLiteral("lan_peer_tile")));
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The table the page reads, changed while it shows.
const core::state::StateProvider<std::optional<core::i18n::I18nService>> shownTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); }, {.name = "lanShownTable"});

// The directory's and the search's "not found" states take a new language on the same widgets;
// the typed search keeps its focus.
TEST(LanPeersPageTest, ANewLanguageRetextsTheNotFoundStatesInPlace) {
  // The language provider is replaced by one that follows `shownTable`, which starts empty.
  // Setting that provider later is then a change of language on a page that is already open.
  OpenPeersPage open({testing::testPeer("p1", "Alpha")}, QSize(1040, 750),
                     {core::i18n::effectiveI18nProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(shownTable); })});
  auto* page = open.page;
  // Every query finds nothing, so the directory shows its "not found" state. The lambda holds no
  // state, so it can be a coroutine without binding anything.
  open.nodes.queryAnswer = [](const LanPeerQuery&) -> QCoro::Task<LanPeerQueryResult> { co_return LanPeerQueryResult{}; };
  page->directory()->retryPages();
  open.spin();
  // Finds the states by their icon and not by their text, as the text is what changes. Hidden ones
  // are included, because the state of the search results must also be given the new language.
  const auto notFoundStates = [page] {
    QList<QPointer<core::widgets::EmptyState>> states;
    for (auto* state : page->findChildren<core::widgets::EmptyState*>()) {
      if (state->icon() == QLatin1String("search_off")) states.append(state);
    }
    return states;
  };
  const auto before = notFoundStates();
  ASSERT_EQ(before.size(), 2);  // the directory's and the search results'
  EXPECT_TRUE(std::any_of(before.begin(), before.end(), [page](const auto& state) { return state->isVisibleTo(page); }));
  auto* field = page->findChild<QLineEdit*>(QStringLiteral("lan_peer_local_search"));
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("zz"));
  open.spin();

  // The new table holds only the two texts checked below: the title and the hint of the "not
  // found" states.
  open.container.read(shownTable.notifier())
      .setState(core::i18n::I18nService({{QStringLiteral("lan.not_found"), QStringLiteral("No matching peers")},
                                         {QStringLiteral("common.empty.search_hint"), QStringLiteral("Try other words")}},
                                        core::i18n::LANGUAGE_EN_US));
  open.spin();
  // Equal lists mean the same widgets in the same order; a state that was built anew would be
  // another pointer.
  EXPECT_EQ(notFoundStates(), before);
  for (const auto& state : before) {
    ASSERT_TRUE(state);
    EXPECT_EQ(state->findChild<core::widgets::ElidedText*>(QStringLiteral("empty_state_title"))->text(), "No matching peers");
    EXPECT_EQ(state->subtitle(), "Try other words");
  }
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), "zz");
}

}  // namespace
}  // namespace features::lan_sharing
