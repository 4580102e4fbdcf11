// The peer actions over fakes: the texts of one peer (capabilities, dates as stored, the short id,
// the menu), the nickname dialog's three answers, the access-rule flow and the information dialog.

#include "features/lan/presentation/pages/peers/lan_peer_actions.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "testing/failing_calls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <ctime>
#include <utility>

namespace features::lan_sharing {
namespace {

using testing::testPeer;

// Stands in for the node agent's configuration. It records each nickname call and counts the
// configuration loads; since refreshAll reloads the configuration, a grown count is how the tests
// see that a refresh ran.
class NicknameConfigFake final : public lan::LanGlobalConfigGateway {
 public:
  QCoro::Task<lan::LanGlobalConfig> getConfig() override {
    ++loads;
    co_return lan::LanGlobalConfig{};
  }
  QCoro::Task<void> updateSwitch(QString, bool) override { co_return; }
  QCoro::Task<void> setPassword(QString) override { co_return; }
  QCoro::Task<void> setPeerNickname(QString nodeId, QString nickname) override {
    // Recorded before the failure is thrown, so a refused call is still listed.
    nicknames.append({nodeId, nickname});
    if (nicknameFailure) std::rethrow_exception(nicknameFailure);
    co_return;
  }
  QList<std::pair<QString, QString>> nicknames;
  // Null lets the call succeed; otherwise it is thrown on each call until it is reset.
  std::exception_ptr nicknameFailure;
  int loads = 0;
};

// Holds a single rule and answers it for whichever node is asked about. Setting findFailure makes
// the lookup throw instead.
class OneRuleFake final : public PeerAccessControlRepository {
 public:
  QCoro::Task<QList<PeerAccessControlRecord>> list() override { co_return QList<PeerAccessControlRecord>{}; }
  QCoro::Task<std::optional<PeerAccessControlRecord>> find(QString nodeId) override {
    finds.append(nodeId);
    if (findFailure) std::rethrow_exception(findFailure);
    co_return stored;
  }
  QCoro::Task<PeerAccessControlRecord> save(PeerAccessControlRecord record) override {
    saved.append(record);
    // The list above keeps the record as it was sent; only the answer gets an id, as when a store
    // creates a new rule.
    if (record.recordId.isEmpty()) record.recordId = QStringLiteral("acl-1");
    co_return record;
  }
  QCoro::Task<void> remove(QString) override { co_return; }
  QStringList finds;
  QList<PeerAccessControlRecord> saved;
  std::exception_ptr findFailure;
  // Empty stands for a peer without a rule.
  std::optional<PeerAccessControlRecord> stored;
};

// Looks among the visible windows only, because a closed dialog can exist for a while until its
// deferred deletion. Null when no such dialog is showing.
core::widgets::ResponsiveDialog* shownDialog(const char* name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<core::widgets::ResponsiveDialog*>(top);
        d != nullptr && d->isVisible() && d->objectName() == QLatin1String(name)) {
      return d;
    }
  }
  return nullptr;
}

// Gathers texts from both kinds of text widget the dialogs use, so a check does not depend on
// which of them shows a given text. The order says nothing about the layout.
QStringList textsOf(const QWidget* root) {
  QStringList out;
  for (const auto* label : root->findChildren<QLabel*>()) out << label->text();
  for (const auto* elided : root->findChildren<core::widgets::ElidedText*>()) out << elided->text();
  return out;
}

TEST(LanPeerTextsTest, CapabilitiesDatesIdsAndMenu) {
  auto peer = testPeer("peer-1", "Studio");
  // File sharing is listed twice, and the other two are degraded and disabled, so a single label
  // must remain.
  peer.serviceCapabilities = {{LanServiceCapabilityType::fileSharing, LanServiceCapabilityStatus::available},
                              {LanServiceCapabilityType::compute, LanServiceCapabilityStatus::degraded},
                              {LanServiceCapabilityType::fileSharing, LanServiceCapabilityStatus::available},
                              {LanServiceCapabilityType::kbSearch, LanServiceCapabilityStatus::disabled}};
  EXPECT_EQ(serviceCapabilitiesText(nullptr, peer), QString::fromUtf8("文件共享"));
  peer.serviceCapabilities.append({LanServiceCapabilityType::analysisAssetSync, LanServiceCapabilityStatus::available});
  EXPECT_EQ(serviceCapabilitiesText(nullptr, peer), QString::fromUtf8("文件共享 · 分析资产同步"));
  EXPECT_TRUE(serviceCapabilitiesText(nullptr, testPeer("bare")).isEmpty());

  // Shown as stored, in UTC, whatever the local zone.
  const QByteArray zone = qgetenv("TZ");
  // In a POSIX zone string the sign is reversed: this is eight hours east of UTC. A conversion to
  // local time would turn 09:07 into 17:07, and 23:59 on 31 December into the next year, so either
  // slip fails the checks below. tzset makes the C library take up the change.
  qputenv("TZ", "ABC-08");
  tzset();
  EXPECT_EQ(formatPeerDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59), Qt::UTC)), "2024-03-05 09:07");
  EXPECT_EQ(formatPeerDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC)), "2024-12-31 23:59");
  // A null value means the variable was not set at all, so it is removed again and not set to an
  // empty text.
  zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
  tzset();

  // A full-length id, one a single character over the limit, and one exactly at it, which must
  // come back whole.
  for (const auto& [id, shown] : std::initializer_list<std::pair<const char*, const char*>>{
           {"0123456789abcdef0123456789abcdef01234567", "01234567"}, {"123456789", "12345678"}, {"12345678", "12345678"}}) {
    EXPECT_EQ(nicknameDialogShortId(QString::fromLatin1(id)), QString::fromLatin1(shown)) << id;
  }

  const auto actionsOf = [](const QList<PeerMenuItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.action;
    return out;
  };
  EXPECT_EQ(actionsOf(peerMenuItems(nullptr, testPeer("on"), true, true)),
            (QStringList{"nickname", "access_control", "browse", "info"}));
  // Browsing is asked for here as well; only the offline peer keeps it out.
  EXPECT_EQ(actionsOf(peerMenuItems(nullptr, testPeer("off", {}, false), true, true)),
            (QStringList{"nickname", "access_control", "info"}));
}

// A visible host widget with a provider scope over fakes, so the actions run as they do in a page.
// Tests change the fakes through the members and read what arrived there.
class LanPeerActionsTest : public ::testing::Test {
 protected:
  LanPeerActionsTest()
      : use(clock),
        container({lan::lanGlobalConfigServiceProvider.overrideWithValue(
                       std::shared_ptr<lan::LanGlobalConfigGateway>(config)),
                   peerAccessControlRepositoryProvider.overrideWithValue(std::shared_ptr<PeerAccessControlRepository>(rules)),
                   lanNodesServiceProvider.overrideWithValue(testing::shared<LanNodesGateway>(nodes)),
                   auth::isLoggedInProvider.overrideWithValue(true),
                   identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("public"))}) {
    // The node listing answers at once with no peers, so a refresh has nothing to wait for.
    nodes.listing.ready = QList<LanPeerInfo>{};
    core::state::attachScope(host, container);
    host.resize(1000, 700);
    host.show();
    (void)container.read(lan::lanShareConfigProvider);
    // Lets the first configuration load finish, so that the load counts taken in the tests change
    // only through what the test does.
    spin();
  }
  // Rejects dialogs a failed test may have left open and lets their coroutines finish while the
  // container and the host still exist.
  ~LanPeerActionsTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible()) d->reject();
    }
    spin();
  }
  // One event can queue the next, as when a closed dialog resumes a coroutine that starts a call,
  // so the queues are drained several times in turn.
  static void spin() {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }

  // The order of the members matters: they are built from top to bottom and destroyed in reverse.
  // The clock and the fakes exist before the container that uses them, and the host goes before
  // the container its scope refers to.
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use;
  std::shared_ptr<NicknameConfigFake> config = std::make_shared<NicknameConfigFake>();
  std::shared_ptr<OneRuleFake> rules = std::make_shared<OneRuleFake>();
  testing::FakeLanNodesGateway nodes;
  core::state::ProviderContainer container;
  QWidget host;
};

TEST_F(LanPeerActionsTest, TheNicknameDialogSendsTrimmedTextTheEmptyTextOrNothing) {
  auto peer = testPeer("peer-0123456789", "MacBook");
  peer.nickname = QStringLiteral("Design");
  struct Case {
    const char* button;  // null: Enter in the field
    const char* typed;
    // None means that no call may reach the agent; an empty text means a call that clears the
    // nickname.
    std::optional<QString> sent;
  };
  // The last two cases type a text that must not be sent, which shows that Clear and Cancel do not
  // read the field.
  const Case cases[] = {{"lan_nickname_confirm", "  Team Mac  ", QStringLiteral("Team Mac")},
                        {nullptr, " Lab ", QStringLiteral("Lab")},
                        {"lan_nickname_clear", "ignored", QString()},
                        {"lan_nickname_cancel", "ignored", std::nullopt}};
  int n = 0;
  for (const auto& c : cases) {
    // A peer of its own per case: a nickname set is what the next dialog on that peer shows.
    peer.peerId = QStringLiteral("peer-0123456789-%1").arg(n++);
    config->nicknames.clear();
    const int loadsBefore = config->loads;
    LanPeerActions::handle(&host, peer, QStringLiteral("nickname"));
    spin();
    auto* dialog = shownDialog("lan_nickname_dialog");
    ASSERT_NE(dialog, nullptr);
    // The id's first eight characters are "peer-012"; the dots belong to the dialog's text.
    EXPECT_TRUE(textsOf(dialog).contains(QString::fromUtf8("ID：peer-012...")));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("lan_nickname_field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Design");
    field->setText(QString::fromUtf8(c.typed));
    if (c.button) {
      dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    } else {
      // Enter is simulated by emitting the line edit's own signal, which has to reach the dialog
      // through the text field around it.
      emit field->returnPressed();
    }
    spin();
    EXPECT_EQ(shownDialog("lan_nickname_dialog"), nullptr);
    if (c.sent) {
      ASSERT_EQ(config->nicknames.size(), 1);
      EXPECT_EQ(config->nicknames.first(), std::make_pair(peer.peerId, *c.sent));
      EXPECT_GT(config->loads, loadsBefore);  // the refresh ran beside the call
    } else {
      EXPECT_TRUE(config->nicknames.isEmpty());
      EXPECT_EQ(config->loads, loadsBefore);
    }
  }
  // Without a nickname there is nothing to clear.
  LanPeerActions::handle(&host, testPeer("p2", "Other"), QStringLiteral("nickname"));
  spin();
  ASSERT_NE(shownDialog("lan_nickname_dialog"), nullptr);
  // The peer has no nickname, so the clear button must not be built at all.
  EXPECT_EQ(shownDialog("lan_nickname_dialog")->findChild<QPushButton*>(QStringLiteral("lan_nickname_clear")), nullptr);
}

// The dialog opened again shows the nickname as stored, not the peer as listed before it; a
// nickname the node agent refuses is said, and the next dialog shows what it holds.
TEST_F(LanPeerActionsTest, TheNicknameDialogShowsTheStoredNicknameAndARefusalIsSaid) {
  auto peer = testPeer("peer-9", "MacBook");
  peer.nickname = QStringLiteral("Design");
  // Opens the dialog, types and confirms, and returns what the field showed before typing. The
  // peer passed in stays the same throughout, with "Design" as its listed nickname.
  const auto setTo = [&](const QString& typed) {
    LanPeerActions::handle(&host, peer, QStringLiteral("nickname"));
    spin();
    auto* dialog = shownDialog("lan_nickname_dialog");
    EXPECT_NE(dialog, nullptr);
    // The lambda returns a value, so ASSERT_NE, which returns nothing, cannot be used; the null
    // check ends it by hand.
    if (dialog == nullptr) return QString();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("lan_nickname_field"));
    const QString shown = field->text();
    field->setText(typed);
    dialog->findChild<QPushButton*>(QStringLiteral("lan_nickname_confirm"))->click();
    spin();
    return shown;
  };
  EXPECT_EQ(setTo(QStringLiteral("Lab")), QStringLiteral("Design"));
  EXPECT_EQ(setTo(QStringLiteral("Studio")), QStringLiteral("Lab")) << "the peer as listed is older than the store";
  config->nicknameFailure = std::make_exception_ptr(core::services::StateError(QStringLiteral("refused")));
  const int loadsBefore = config->loads;
  // The field still opens with the last saved name; the refusal follows once "Other" is confirmed.
  EXPECT_EQ(setTo(QStringLiteral("Other")), QStringLiteral("Studio"));
  const auto told = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(told.has_value());
  EXPECT_TRUE(told->message.startsWith(QStringLiteral("设置节点备注失败"))) << told->message.toStdString();
  // A refused change must not reload the configuration.
  EXPECT_EQ(config->loads, loadsBefore);
  config->nicknameFailure = nullptr;
  // "Other" was refused, so the dialog is back at "Studio".
  EXPECT_EQ(setTo(QStringLiteral("Studio")), QStringLiteral("Studio"));
}

// A rule that could not be read offers no new one beside it: the failure is said with a retry,
// and only the retry's dialog, over the rule as stored, saves.
TEST_F(LanPeerActionsTest, AFailedRuleLookupIsSaidWithARetryAndOffersNoNewRule) {
  PeerAccessControlRecord allow;
  allow.recordId = QStringLiteral("acl-7");
  allow.nodeId = QStringLiteral("peer-7");
  allow.accessMode = PeerAccessMode::allow;
  allow.note = QStringLiteral("NAS");
  // The same rule with its id cleared, which the flow has to treat as a failed read although the
  // lookup itself succeeds.
  PeerAccessControlRecord withoutId = allow;
  withoutId.recordId.clear();
  auto ways = deskui_testing::transportFailures();
  ways.push_back({"a bad answer", std::make_exception_ptr(core::services::CommonPublicFailure(
                                      1500, core::services::CommonPublicFailureKind::internal, false))});
  // A null error marks the case in which find answers normally, but with the rule that has no id.
  ways.push_back({"an answer without the value", nullptr});
  std::vector<core::feedback::AppFeedbackEvent> notices;
  // Every message is collected, so the test can check that there is exactly one per failure and
  // not just what the latest one says.
  auto listening = container.listen(core::feedback::appFeedbackProvider,
                                    [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                      if (e) notices.push_back(*e);
                                    });
  const auto peer = testPeer("peer-7", "NAS");
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    rules->findFailure = way.error;
    rules->stored = way.error ? allow : withoutId;
    rules->saved.clear();
    notices.clear();
    const int loads = config->loads;
    // The task is kept to check that the flow has ended; had a dialog opened, it would still be
    // waiting.
    auto flow = LanPeerActions::showAccessControlDialog(&host, peer);
    spin();
    EXPECT_TRUE(flow.isReady());
    EXPECT_EQ(shownDialog("lan_access_control_dialog"), nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.back().severity, core::feedback::AppFeedbackSeverity::error);
    EXPECT_TRUE(notices.back().message.startsWith(QString::fromUtf8("读取访问规则失败"))) << notices.back().message.toStdString();
    ASSERT_TRUE(notices.back().hasAction());
    EXPECT_EQ(config->loads, loads);

    // The lookup works from here on, so the retry must find the rule and open the dialog for
    // editing it.
    rules->findFailure = nullptr;
    rules->stored = allow;
    (*notices.back().onAction)();
    spin();
    auto* dialog = shownDialog("lan_access_control_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(textsOf(dialog).contains(QString::fromUtf8("编辑访问规则")));
    dialog->findChild<QPushButton*>(QStringLiteral("access-control-save"))->click();
    spin();
    // Saved without touching a field, the rule must carry its old id, mode and note; an empty id
    // would mean that a second rule was created.
    ASSERT_EQ(rules->saved.size(), 1);
    EXPECT_EQ(rules->saved[0].recordId, QStringLiteral("acl-7"));
    EXPECT_EQ(rules->saved[0].accessMode, PeerAccessMode::allow);
    EXPECT_EQ(rules->saved[0].note, QStringLiteral("NAS"));
    EXPECT_GT(config->loads, loads);
  }
}

// A peer without a rule gets the new-rule dialog; closing it refreshes nothing.
TEST_F(LanPeerActionsTest, APeerWithoutARuleOpensTheNewRuleDialogAndOnlyASaveRefreshes) {
  // The fake holds no rule by default, so the lookup succeeds with nothing and the dialog for a
  // new rule opens.
  const auto peer = testPeer("peer-8", "Printer");
  auto flow = LanPeerActions::showAccessControlDialog(&host, peer);
  spin();
  auto* dialog = shownDialog("lan_access_control_dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(textsOf(dialog).contains(QString::fromUtf8("添加访问规则")));
  const int loads = config->loads;
  dialog->reject();
  spin();
  // Rejecting the dialog must also end the waiting flow, not only hide the window.
  EXPECT_TRUE(flow.isReady());
  EXPECT_EQ(config->loads, loads);
  EXPECT_TRUE(rules->saved.isEmpty());
}

TEST_F(LanPeerActionsTest, TheInformationDialogShowsRowsOnlyWhenTheyHaveSomethingAndAnUnknownActionDoesNothing) {
  auto peer = testPeer("peer-9", "Studio");
  peer.address = QStringLiteral("192.168.1.9:50051");
  LanPeerActions::showPeerInfoDialog(&host, peer);
  spin();
  auto* bare = shownDialog("lan_peer_info_dialog");
  ASSERT_NE(bare, nullptr);
  const auto bareTexts = textsOf(bare);
  // This peer has no last-seen time, capabilities or nickname, so even the labels of those rows
  // must be absent.
  for (const char* absent : {"最后在线", "通道能力", "备注名"}) EXPECT_FALSE(bareTexts.contains(QString::fromUtf8(absent))) << absent;
  // Closed before the second dialog opens: both have the same object name, and shownDialog returns
  // the first visible match.
  bare->reject();
  spin();

  const QByteArray zone = qgetenv("TZ");
  // Eight hours east of UTC again; the last-seen row must still read 09:07 and not 17:07.
  qputenv("TZ", "ABC-08");
  tzset();
  peer.nickname = QStringLiteral("Lab");
  peer.lastSeenAt = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59), Qt::UTC);
  peer.serviceCapabilities = {{LanServiceCapabilityType::fileSharing, LanServiceCapabilityStatus::available},
                              {LanServiceCapabilityType::kbSearch, LanServiceCapabilityStatus::available}};
  LanPeerActions::showPeerInfoDialog(&host, peer);
  spin();
  auto* full = shownDialog("lan_peer_info_dialog");
  ASSERT_NE(full, nullptr);
  const auto texts = textsOf(full);
  EXPECT_TRUE(texts.contains(QString::fromUtf8("最后在线")));
  EXPECT_TRUE(texts.contains("2024-03-05 09:07"));
  // The dialog joins the capabilities with its own separator, unlike serviceCapabilitiesText.
  EXPECT_TRUE(texts.contains(QString::fromUtf8("文件共享、知识检索")));
  EXPECT_TRUE(texts.contains("Lab"));
  full->reject();
  zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
  tzset();
  spin();

  // An action name that handle does not know must open nothing.
  LanPeerActions::handle(&host, peer, QStringLiteral("delete"));
  spin();
  for (auto* top : QApplication::topLevelWidgets()) {
    // Closed dialogs may not have been deleted yet, so visibility is checked and not existence.
    if (auto* d = qobject_cast<QDialog*>(top)) EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
  }
}

}  // namespace
}  // namespace features::lan_sharing
