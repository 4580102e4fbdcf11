// The status panels over fake gateways: a switch turned by keyboard keeps the focus once the node
// agent's answer is read again, and a new snapshot sets the rows it has instead of making new ones.

#include "features/lan/presentation/widgets/p2p_status_panel.h"
#include "features/lan/presentation/widgets/relay_endpoints_panel.h"
#include "features/lan/presentation/widgets/space_capability_policy_panel.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/active_space_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/elided_text.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/p2p_providers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"
#include "features/lan/testing/fake_lan_gateways.h"
#include "testing/dialog_hold.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace features::lan_sharing {
namespace {

// Stores what is written and answers it on the next read.
struct StoredPolicies final : SpacePolicyGateway, P2PEndpointGateway {
  // The stored policy has no space id of its own until something is written, so the copy handed
  // out is stamped with the id asked for. The same object can therefore answer for "public" and
  // "s1" alike.
  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) override {
    auto answer = policy;
    answer.spaceId = spaceId;
    co_return answer;
  }
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy next) override {
    policy = next;
    co_return next;
  }
  // Answers with a copy, so the stored list stays whole for the next read.
  QCoro::Task<QList<P2PEndpoint>> listEndpoints() override { co_return std::as_const(endpoints); }
  // Waits for hold while it is set; fails once refuseUpsert is set.
  QCoro::Task<P2PEndpoint> upsertEndpoint(P2PEndpoint endpoint) override {
    // The local copy of the pointer keeps the completer alive while this coroutine is suspended,
    // so a test may clear the member hold before it completes the gate.
    if (auto gate = hold) co_await gate->wait();
    // Looked at after the wait, so a held save fails late, once the gate opens, and nothing is
    // appended to the list in that case.
    if (refuseUpsert) throw std::runtime_error("refused");
    endpoints.append(endpoint);
    co_return endpoint;
  }
  QCoro::Task<void> deleteEndpoint(QString) override { co_return; }
  // Changes the matching entry in place and then appends r3, so the next read differs from the
  // last one in two ways: a changed row and a new row. Every call appends r3, so a test that turns
  // two switches would list that id twice.
  QCoro::Task<void> setEndpointEnabled(QString id, bool enabled) override {
    for (auto& e : endpoints) {
      if (e.id == id) e.enabled = enabled;
    }
    // Another relay appears on the node agent meanwhile.
    endpoints.append(relay(QStringLiteral("r3"), QStringLiteral("/ip4/10.0.0.3/tcp/4001"), true));
    co_return;
  }

  static P2PEndpoint relay(const QString& id, const QString& address, bool on) {
    P2PEndpoint e;
    e.id = id;
    e.type = P2PEndpointType::relay;
    e.multiaddr = address;
    e.enabled = on;
    return e;
  }

  // Null means that a save is answered at once. It has to be set before the save starts, since
  // upsertEndpoint looks at it a single time on entry.
  std::shared_ptr<core::async::Completer<void>> hold;
  bool refuseUpsert = false;
  // File sharing has to start off here: the keyboard test asserts an unchecked switch before it
  // presses Space and a stored true afterwards.
  SpaceCapabilityPolicy policy{QString(), true, true, false, false, true, false};
  // r2 starts off, so that the relay test can turn it on and tell the change from r1, which is on
  // already.
  QList<P2PEndpoint> endpoints{relay(QStringLiteral("r1"), QStringLiteral("/ip4/10.0.0.1/tcp/4001"), true),
                               relay(QStringLiteral("r2"), QStringLiteral("/ip4/10.0.0.2/tcp/4001"), false)};
};

struct StoredP2PPolicy final : P2PSpacePolicyGateway {
  QCoro::Task<P2PSpacePolicy> getPolicy(QString) override { co_return std::as_const(policy); }
  QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy next) override {
    policy = next;
    co_return next;
  }
  P2PSpacePolicy policy;
};

// Runs the coroutine queue and the Qt event queue in turn, because work done in one can post work
// to the other: a key press starts a write, its answer a new read, and that read an update of the
// widgets. The count is fixed, so a gateway that holds its answer leaves the test running instead
// of blocking it here.
void settlePanels() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// The panel alone in a shown window over the container.
template <class Panel>
Panel* showAlone(QWidget& host, core::state::ProviderContainer& container, int height) {
  // The container is attached before the panel is constructed, so that it is already there for
  // whatever the panel looks up through its parent. The panel belongs to the host and goes with
  // it.
  core::state::attachScope(host, container);
  auto* panel = new Panel(&host);
  (new QVBoxLayout(&host))->addWidget(panel);
  host.resize(1100, height);
  host.show();
  settlePanels();
  return panel;
}

// The order of the members matters: they are destroyed in reverse, so the host and its panels go
// first, then the container, then the gateways the container works on. Tests read and change
// stored_ directly while the panels use the same object through the providers.
class LanPanelsInPlace : public ::testing::Test {
 protected:
  LanPanelsInPlace()
      : container_({
            spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(stored_)),
            p2pEndpointServiceProvider.overrideWithValue(testing::shared<P2PEndpointGateway>(stored_)),
            p2pSpacePolicyServiceProvider.overrideWithValue(testing::shared<P2PSpacePolicyGateway>(p2pPolicy_)),
            p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor_)),
            identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
        }) {
    core::state::attachScope(host_, container_);
    column_ = new QVBoxLayout(&host_);
    host_.resize(1100, 700);
  }

  template <class Panel>
  Panel* open() {
    auto* panel = new Panel(&host_);
    column_->addWidget(panel);
    host_.show();
    // Qt gives keyboard focus to a widget in the active window, so without this the focusWidget()
    // checks would not see the switch that was given the focus.
    QApplication::setActiveWindow(&host_);
    settlePanels();
    return panel;
  }

  StoredPolicies stored_;
  StoredP2PPolicy p2pPolicy_;
  testing::FakeP2PMonitorGateway monitor_;
  core::state::ProviderContainer container_;
  QWidget host_;
  QVBoxLayout* column_;
};

TEST_F(LanPanelsInPlace, ASpaceSwitchTurnedByKeyboardKeepsItsFocusAndItsBoxes) {
  auto* panel = open<SpaceCapabilityPolicyPanel>();
  // A QPointer turns null when its widget is destroyed. The checks after the write therefore fail
  // if the panel made a new switch, even one that has the same name and state.
  QPointer<LanSwitch> files = panel->findChild<LanSwitch*>(QStringLiteral("lan_space_policy_file_share_switch"));
  ASSERT_TRUE(files);
  QList<QPointer<QWidget>> boxes;
  for (auto* box : panel->findChildren<QWidget*>(QStringLiteral("lan_space_capability_item"))) boxes.append(box);
  ASSERT_FALSE(files->isChecked());
  files->setFocus();
  QTest::keyClick(files, Qt::Key_Space);
  settlePanels();

  // The write reached the gateway, which is checked apart from the switch: a switch that merely
  // flipped on the key press would look the same on the page.
  EXPECT_TRUE(stored_.policy.fileShareEnabled);
  ASSERT_TRUE(files);
  EXPECT_TRUE(files->isChecked());  // as read again from the node agent
  EXPECT_EQ(QApplication::focusWidget(), files.data());
  for (const auto& box : boxes) EXPECT_TRUE(box);
}

// The public space is named in the reader's language, as the user menu names it, whatever the
// node agent calls it; another space keeps its own name.
TEST(LanSpaceCapabilityPanel, NamesThePublicSpaceInTheReadersLanguage) {
  StoredPolicies stored;
  const QList<core::services::WorkspaceItem> spaces{{.spaceId = QStringLiteral("public"), .label = QString::fromUtf8("公共空间")},
                                                    {.spaceId = QStringLiteral("s1"), .label = QStringLiteral("设计组")}};
  // For "public" the expected text comes from the translation table given below, not from the
  // label 公共空间 in the list. For "s1" the label 设计组 has to come through unchanged.
  for (const auto& [spaceId, shown] : {std::pair{"public", "Public space"}, std::pair{"s1", "设计组"}}) {
    core::state::ProviderContainer container({
        spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(stored)),
        identity::activeSpaceIdProvider.overrideWithValue(QString::fromLatin1(spaceId)),
        core::services::workspaceListProvider.overrideWithValue(spaces),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(core::i18n::I18nService(
            {{QStringLiteral("user_menu.public_space"), QStringLiteral("Public space")}}, core::i18n::LANGUAGE_EN_US))),
    });
    // Declared after the container, so the host and its panel are destroyed while the providers
    // still exist.
    QWidget host;
    auto* panel = showAlone<SpaceCapabilityPolicyPanel>(host, container, 400);
    auto* name = panel->findChild<core::widgets::ElidedText*>(QStringLiteral("lan_space_capability_space"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QString::fromUtf8(shown)) << spaceId;
  }
}

// Answers every read as stored, or past its deadline; every write past its deadline.
struct TimingOutPolicies final : SpacePolicyGateway {
  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString spaceId) override {
    // Thrown inside a coroutine, so the error is kept in the task and reaches the caller where it
    // awaits the answer, not where it makes the call.
    if (readsTimeOut) throw core::services::GrpcStatusError(4 /* DEADLINE_EXCEEDED */, "slow");
    SpaceCapabilityPolicy answer;
    answer.spaceId = spaceId;
    co_return answer;
  }
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy) override {
    throw core::services::GrpcStatusError(4 /* DEADLINE_EXCEEDED */, "slow");
    // Never reached, but it makes this function a coroutine. Without it the error would be thrown
    // straight out of the call instead of arriving through the task.
    co_return {};
  }
  // Set before the panel is built to make its first read fail. Left false, the panel loads
  // normally and the failure comes from a write.
  bool readsTimeOut = false;
};

// A timeout's advice ("请先刷新状态，再决定是否重试") is said once: in the text itself where the
// screen shows it alone, and by the message's next step where a message carries one.
TEST(LanFailureTexts, ATimeoutGivesItsAdviceOnceWhereverItIsShown) {
  // A fragment of the advice without its opening words, used to count how often the advice turns
  // up in everything shown for one failure.
  const QString advice = QStringLiteral("再决定是否重试");
  {
    auto gateway = std::make_shared<TimingOutPolicies>();
    gateway->readsTimeOut = true;
    core::state::ProviderContainer container({
        spacePolicyServiceProvider.overrideWithValue(std::shared_ptr<SpacePolicyGateway>(gateway)),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
    });
    QWidget host;
    auto* panel = showAlone<SpaceCapabilityPolicyPanel>(host, container, 400);
    // The failed read leaves the panel with this one text and no further message, so the full
    // sentence has to be here: what happened, the advice, and then the diagnostic number.
    auto* error = panel->findChild<core::widgets::ElidedText*>(QStringLiteral("lan_space_capability_error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().endsWith(QStringLiteral(": 请求超时，无法确认操作是否已经完成。请先刷新状态，再决定是否重试"
                                                      "（诊断编号：VT-4003）")))
        << error->text().toStdString();
  }
  {
    auto gateway = std::make_shared<TimingOutPolicies>();
    core::state::ProviderContainer container({
        spacePolicyServiceProvider.overrideWithValue(std::shared_ptr<SpacePolicyGateway>(gateway)),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
    });
    // The listener writes here by reference, so this is declared before the subscription and
    // outlives it.
    std::optional<core::feedback::AppFeedbackEvent> told;
    auto listening = container.listen(core::feedback::appFeedbackProvider,
                                      [&](const std::optional<core::feedback::AppFeedbackEvent>& event) { told = event; });
    QWidget host;
    auto* panel = showAlone<SpaceCapabilityPolicyPanel>(host, container, 400);
    auto* files = panel->findChild<LanSwitch*>(QStringLiteral("lan_space_policy_file_share_switch"));
    ASSERT_NE(files, nullptr);
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Space);
    settlePanels();
    ASSERT_TRUE(told && told->errorGuidance);
    // Joins the message and its guidance lines as the user reads them, so that the count below
    // covers both. The message itself goes from 已经完成 straight to the diagnostic number, which
    // leaves the one mention of the advice to the guidance.
    const QString shown = told->message + QLatin1Char('\n') +
                          core::feedback::errorGuidanceLines(*told->errorGuidance, std::nullopt).join(QLatin1Char('\n'));
    EXPECT_TRUE(told->message.contains(QStringLiteral("请求超时，无法确认操作是否已经完成（诊断编号：VT-4003）"))) << shown.toStdString();
    EXPECT_EQ(shown.count(advice), 1) << shown.toStdString();
  }
}

TEST_F(LanPanelsInPlace, ARelayListReadAgainKeepsItsTilesAndTheFocusedSwitch) {
  auto* panel = open<P2PRelayEndpointsPanel>();
  QPointer<QWidget> first = panel->findChild<QWidget*>(QStringLiteral("p2p_relay_endpoint_r1"));
  QPointer<QWidget> second = panel->findChild<QWidget*>(QStringLiteral("p2p_relay_endpoint_r2"));
  ASSERT_TRUE(first && second);
  // r2 is stored as off, so one press of Space has to leave this switch checked. It is found under
  // its own tile, since the r1 tile has a switch as well.
  auto* toggle = second->findChild<LanSwitch*>();
  ASSERT_NE(toggle, nullptr);
  toggle->setFocus();
  QTest::keyClick(toggle, Qt::Key_Space);
  settlePanels();

  EXPECT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(QApplication::focusWidget(), toggle);
  EXPECT_TRUE(toggle->isChecked());
  // setEndpointEnabled appended r3 during the write, so this tile can exist only if the list was
  // read again afterwards.
  auto* added = panel->findChild<QWidget*>(QStringLiteral("p2p_relay_endpoint_r3"));
  ASSERT_NE(added, nullptr);
  // Both positions are mapped into the panel, which makes them comparable whatever the direct
  // parents of the tiles are. The new tile has to come below the kept ones.
  EXPECT_GT(added->mapTo(panel, QPoint()).y(), second->mapTo(panel, QPoint()).y());
  // The switch is a check box a screen reader can toggle.
  auto* iface = QAccessible::queryAccessibleInterface(toggle);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::CheckBox);
  EXPECT_TRUE(iface->state().checked);
}

// 保存 of a new relay with the node agent held: Escape, a click outside and the window's close leave
// the dialog; the relay panel then goes (the dialog stays above the window) and the answer comes.
// A stored relay closes the dialog and the list is read again all the same; a refused one keeps
// the address typed.
TEST_F(LanPanelsInPlace, ARelayDialogWhosePanelWentDuringItsHeldSaveTakesTheAnswerSafely) {
  // Both rounds share the fixture, so a round has to leave neither its panel nor an open dialog
  // behind for the next one.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "stored");
    QPointer<P2PRelayEndpointsPanel> panel = open<P2PRelayEndpointsPanel>();
    (void)panel->showAddRelayDialog();
    settlePanels();
    QPointer<QDialog> dialog;
    // The dialog is a window of its own and is looked for among the top-level widgets, not under
    // the panel. The visibility check passes over a closed dialog from the first round that may
    // still exist.
    for (auto* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QStringLiteral("p2p_relay_add_dialog") && top->isVisible()) dialog = qobject_cast<QDialog*>(top);
    }
    ASSERT_TRUE(dialog);
    const QString address = refused ? QStringLiteral("/ip4/10.0.0.9/tcp/4001") : QStringLiteral("/ip4/10.0.0.8/tcp/4001");
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("p2p_relay_address_field"));
    field->setPlainText(address);
    // Both settings are in place before the click, so the save that it starts is the one that
    // waits and then takes the outcome of this round.
    stored_.hold = std::make_shared<core::async::Completer<void>>();
    stored_.refuseUpsert = refused;
    dialog->findChild<QPushButton*>(QStringLiteral("p2p_relay_save_button"))->click();
    settlePanels();
    EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
    ASSERT_TRUE(dialog);

    // Deleted while the save is suspended, so whatever runs after the answer has to manage without
    // the panel.
    delete panel.data();
    settlePanels();
    ASSERT_TRUE(dialog) << "the dialog stays above the window";
    // The gate is taken out of the gateway first, so that a later save would not wait on it, while
    // the local pointer keeps it alive through complete().
    auto hold = std::exchange(stored_.hold, nullptr);
    hold->complete();
    settlePanels();
    // Read from the container, since no panel is left to show the list. A list that is still
    // loading or has failed counts as empty, so the stored round passes only with a finished read
    // that holds the new address.
    const auto listed = container_.read(p2pRelayEndpointsProvider).valueOrNone().value_or(QList<P2PEndpoint>{});
    const bool shown = std::any_of(listed.cbegin(), listed.cend(), [&](const P2PEndpoint& e) { return e.multiaddr == address; });
    EXPECT_EQ(shown, !refused) << "the list is read again after a stored relay, whoever is left";
    if (refused) {
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_EQ(field->toPlainText(), address);
      // After a refusal the dialog is still open and must be closed here, both for the check below
      // and for the next use of the fixture.
      dialog->reject();
      settlePanels();
    }
    // A closed dialog may be hidden or already destroyed, and either one passes.
    EXPECT_FALSE(dialog && dialog->isVisible());
  }
}

TEST_F(LanPanelsInPlace, ANewNodeSnapshotSetsTheMetricsAndLeavesTheFocusedPolicySwitch) {
  auto* panel = open<P2PStatusPanel>();
  P2PStatus status;
  status.isRunning = true;
  status.connectedPeers = 3;
  status.bytesSent = 10;
  // The last stream is the one the open panel listens to, so the panel has to be opened before a
  // snapshot can be added.
  monitor_.streams.last().add(status);
  settlePanels();
  ASSERT_TRUE(panel->isVisible());
  const auto metrics = panel->findChildren<QWidget*>(QStringLiteral("p2p_metric"));
  ASSERT_FALSE(metrics.isEmpty());
  // The same tile is held across both snapshots: its name has to go from 3 to 5 nodes while the
  // pointer stays set, which shows that the value was changed in place.
  QPointer<QWidget> peers = metrics.first();
  EXPECT_TRUE(peers->accessibleName().contains(QString::fromUtf8("3 个节点"))) << peers->accessibleName().toStdString();
  QPointer<LanSwitch> publish = panel->findChild<LanSwitch*>(QStringLiteral("p2p_space_publish_switch"));
  ASSERT_TRUE(publish && publish->isVisible());
  publish->setFocus();

  // The same status object is sent again with other numbers. Turning the relay on with a maximum
  // of 4 also brings in a metric that reads "0 / 4", as no reservation in use was set.
  status.connectedPeers = 5;
  status.relayEnabled = true;
  status.relayMaxReservations = 4;
  monitor_.streams.last().add(status);
  settlePanels();
  ASSERT_TRUE(peers);
  EXPECT_TRUE(peers->accessibleName().contains(QString::fromUtf8("5 个节点"))) << peers->accessibleName().toStdString();
  ASSERT_TRUE(publish);
  EXPECT_EQ(QApplication::focusWidget(), publish.data());
  // The tiles are looked up afresh because the relay metric may have been hidden or absent under
  // the first snapshot. The visibility check keeps a hidden one from counting.
  const auto circuits = panel->findChildren<QWidget*>(QStringLiteral("p2p_metric"));
  EXPECT_TRUE(std::any_of(circuits.begin(), circuits.end(), [](QWidget* w) {
    return w->isVisible() && w->accessibleName().contains(QStringLiteral("0 / 4"));
  }));
}


// A node agent that answers each write only when the test says; what it answers is what it stores.
template <class Policy>
struct SlowPolicyAgent {
  // What reads answer with. A write leaves it as it is until answer() is called, so a panel that
  // reads in between gets the policy from before the write.
  Policy stored;
  std::vector<Policy> asked;
  std::vector<std::shared_ptr<core::async::Completer<Policy>>> answers;
  // Records the request and then suspends. asked and answers grow together, so one index names a
  // write in both. The local pointer is needed because a later write may reallocate the vector
  // while this one waits.
  QCoro::Task<Policy> write(Policy next) {
    asked.push_back(next);
    answers.push_back(std::make_shared<core::async::Completer<Policy>>());
    auto held = answers.back();
    co_return co_await held->wait();
  }
  // keep: the answer the node agent gives instead of what it was asked (none: as asked).
  void answer(std::size_t i, std::optional<Policy> keep = std::nullopt) {
    // Stored before the write is completed, so that a read set off by the answer already finds the
    // new policy. at() throws if write i has not been made, and an index can be answered just
    // once.
    stored = keep.value_or(asked.at(i));
    answers.at(i)->complete(stored);
  }
};

struct SlowSpacePolicies final : SpacePolicyGateway {
  SlowPolicyAgent<SpaceCapabilityPolicy> agent{{QStringLiteral("s1"), true, true, true, false, true, false}};
  QCoro::Task<SpaceCapabilityPolicy> getPolicy(QString) override { co_return agent.stored; }
  // Passes on the agent's own task without being a coroutine itself, so the write stays open until
  // the test answers it.
  QCoro::Task<SpaceCapabilityPolicy> setPolicy(SpaceCapabilityPolicy next) override { return agent.write(std::move(next)); }
};

struct SlowP2PPolicySwitches final : P2PSpacePolicyGateway {
  // Both peer-to-peer switches start on. The second value is publishing and the third remote
  // access, as the comparisons in the test below rely on.
  SlowPolicyAgent<P2PSpacePolicy> agent{{QStringLiteral("s1"), true, true}};
  QCoro::Task<P2PSpacePolicy> getPolicy(QString) override { co_return agent.stored; }
  QCoro::Task<P2PSpacePolicy> setPolicy(P2PSpacePolicy next) override { return agent.write(std::move(next)); }
};

// Two quick changes against a node agent slow to answer: the second waits for the first answer
// and goes with both; the node agent and the page end with what the user set last, and the
// message says what the last answer holds.
TEST(LanPolicySwitches, QuickChangesAreWrittenOneAfterAnotherFromWhatTheUserSet) {
  const struct {
    const char* name;
    bool refuseKb;  // the node agent keeps knowledge search on in its last answer
    const char* message;
  } cases[] = {
      {"stored as asked", false, "已更新当前空间的能力开关"},
      {"the node agent keeps another value", true, "节点代理保存的能力开关与所选的不同，页面显示节点代理保存的设置"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlowSpacePolicies gateway;
    core::state::ProviderContainer container({
        spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(gateway)),
        identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
    });
    QWidget host;
    auto* panel = showAlone<SpaceCapabilityPolicyPanel>(host, container, 400);
    auto* files = panel->findChild<LanSwitch*>(QStringLiteral("lan_space_policy_file_share_switch"));
    auto* kb = panel->findChild<LanSwitch*>(QStringLiteral("lan_space_policy_kb_search_switch"));
    ASSERT_TRUE(files && kb && files->isChecked() && kb->isChecked());

    files->click();
    settlePanels();
    // The first write is still open, so this change shows on the page at once but is not sent yet.
    kb->click();
    settlePanels();
    ASSERT_EQ(gateway.agent.asked.size(), 1U);  // nothing written from the copy read before
    EXPECT_FALSE(gateway.agent.asked[0].fileShareEnabled);
    EXPECT_TRUE(gateway.agent.asked[0].kbSearchEnabled);
    EXPECT_FALSE(files->isChecked());
    EXPECT_FALSE(kb->isChecked());

    // The node agent now stores file sharing off and knowledge search on, as first asked. The
    // second request has to combine that with the waiting change, which gives off and off.
    gateway.agent.answer(0);
    settlePanels();
    ASSERT_EQ(gateway.agent.asked.size(), 2U);
    EXPECT_FALSE(gateway.agent.asked[1].fileShareEnabled);
    EXPECT_FALSE(gateway.agent.asked[1].kbSearchEnabled);
    EXPECT_FALSE(files->isChecked());  // the first answer does not undo the second change
    EXPECT_FALSE(kb->isChecked());
    // No message yet: another write is under way, and the message is due after the last one.
    EXPECT_FALSE(container.read(core::feedback::appFeedbackProvider));

    // With refuseKb set, the answer is file sharing off and search on, although both were asked to
    // be off, so the search switch has to turn back on. Without it the answer equals the request
    // and the message is the plain success.
    auto kept = gateway.agent.asked[1];
    kept.kbSearchEnabled = c.refuseKb;
    gateway.agent.answer(1, kept);
    settlePanels();
    EXPECT_FALSE(gateway.agent.stored.fileShareEnabled);
    EXPECT_EQ(gateway.agent.stored.kbSearchEnabled, c.refuseKb);
    EXPECT_FALSE(files->isChecked());
    EXPECT_EQ(kb->isChecked(), c.refuseKb);
    const auto told = container.read(core::feedback::appFeedbackProvider);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->message, QString::fromUtf8(c.message));
    // Still two writes: an answer that differs from the request is shown and reported, not sent
    // again.
    EXPECT_EQ(gateway.agent.asked.size(), 2U);
  }
}

// The space panel closed while its write runs and opened again: the new panel shows what the user
// set, not the policy read before, and its change goes after the write, built on it. A refused
// write puts the stored switches back and says so.
TEST(LanPolicySwitches, APanelOpenedAgainDuringAWriteBuildsOnItAndARefusalShowsTheStoredPolicy) {
  SlowSpacePolicies gateway;
  core::state::ProviderContainer container({
      spacePolicyServiceProvider.overrideWithValue(testing::shared<SpacePolicyGateway>(gateway)),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
  });
  QWidget host;
  core::state::attachScope(host, container);
  auto* column = new QVBoxLayout(&host);
  host.resize(1100, 400);
  host.show();
  // Both panels are opened under the same host and container, so what the first one left
  // unfinished can reach the second through the container alone.
  const auto open = [&] {
    auto* panel = new SpaceCapabilityPolicyPanel(&host);
    column->addWidget(panel);
    settlePanels();
    return panel;
  };
  const auto toggle = [](QWidget* panel, const char* name) { return panel->findChild<LanSwitch*>(QString::fromLatin1(name)); };
  auto* first = open();
  toggle(first, "lan_space_policy_file_share_switch")->click();
  settlePanels();
  ASSERT_EQ(gateway.agent.asked.size(), 1U);
  // Deletes the panel whose write is still unanswered. The gateway and the container live on, and
  // so does the write.
  delete first;

  auto* second = open();
  auto* files = toggle(second, "lan_space_policy_file_share_switch");
  auto* kb = toggle(second, "lan_space_policy_kb_search_switch");
  // The gateway still stores file sharing as on, because write 0 has no answer. An unchecked
  // switch can therefore only come from the change the user made in the deleted panel.
  EXPECT_FALSE(files->isChecked());
  EXPECT_TRUE(kb->isChecked());
  kb->click();
  settlePanels();
  EXPECT_EQ(gateway.agent.asked.size(), 1U);
  gateway.agent.answer(0);
  settlePanels();
  ASSERT_EQ(gateway.agent.asked.size(), 2U);
  EXPECT_FALSE(gateway.agent.asked[1].fileShareEnabled);
  EXPECT_FALSE(gateway.agent.asked[1].kbSearchEnabled);
  EXPECT_FALSE(container.read(core::feedback::appFeedbackProvider));

  // Completes the write directly instead of through answer(), which would store the request first.
  // The stored policy stays as write 0 left it: file sharing off, knowledge search on. Those are
  // the states the switches have to return to.
  gateway.agent.answers[1]->completeError(std::make_exception_ptr(std::runtime_error("refused")));
  settlePanels();
  EXPECT_FALSE(files->isChecked());
  EXPECT_TRUE(kb->isChecked());  // the stored switch, read again
  const auto told = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->severity, core::feedback::AppFeedbackSeverity::error);
}

// Covers changes that cancel each other out while a write is open, then a change made during the
// second write, and last an answer that differs from the request. The pairs below are publishing
// and remote access, starting at on and on.
TEST(LanPolicySwitches, QuickPeerToPeerChangesKeepRemoteAccessAsTheUserSetIt) {
  SlowP2PPolicySwitches gateway;
  testing::FakeP2PMonitorGateway monitor;
  core::state::ProviderContainer container({
      p2pSpacePolicyServiceProvider.overrideWithValue(testing::shared<P2PSpacePolicyGateway>(gateway)),
      p2pMonitorServiceProvider.overrideWithValue(testing::shared<P2PMonitorGateway>(monitor)),
      identity::activeSpaceIdProvider.overrideWithValue(QStringLiteral("s1")),
  });
  QWidget host;
  auto* panel = showAlone<P2PStatusPanel>(host, container, 600);
  P2PStatus status;
  status.isRunning = true;
  // The node is reported as running before the switches are used, since the test needs the publish
  // switch to be visible.
  monitor.streams.last().add(status);
  settlePanels();
  auto* publish = panel->findChild<LanSwitch*>(QStringLiteral("p2p_space_publish_switch"));
  auto* remote = panel->findChild<LanSwitch*>(QStringLiteral("p2p_space_remote_access_switch"));
  ASSERT_TRUE(publish && remote && publish->isVisible() && remote->isChecked());

  remote->click();
  settlePanels();
  // Publishing goes off and on again while the first write waits. Neither step is sent by itself:
  // one request follows, with the state the user ended on.
  publish->click();
  settlePanels();
  publish->click();
  settlePanels();
  ASSERT_EQ(gateway.agent.asked.size(), 1U);
  EXPECT_FALSE(gateway.agent.asked[0].remoteAccessEnabled);
  gateway.agent.answer(0);
  settlePanels();
  ASSERT_EQ(gateway.agent.asked.size(), 2U);
  // Publishing is back on and remote access is still off. Had this request been built on the
  // policy read at the start, remote access would have been turned on again here.
  EXPECT_EQ(gateway.agent.asked[1], (P2PSpacePolicy{QStringLiteral("s1"), true, false}));
  // A change after the first answer, while the second write runs, builds on the second.
  remote->click();
  settlePanels();
  gateway.agent.answer(1);
  settlePanels();
  ASSERT_EQ(gateway.agent.asked.size(), 3U);
  EXPECT_EQ(gateway.agent.asked[2], (P2PSpacePolicy{QStringLiteral("s1"), true, true}));
  EXPECT_TRUE(remote->isChecked());
  // The request was on and on, but the node agent keeps remote access off. The write counts as
  // done, so the message is a warning about the difference and not an error as for a refused
  // write.
  gateway.agent.answer(2, P2PSpacePolicy{QStringLiteral("s1"), true, false});
  settlePanels();
  // The page shows the node agent's answer, and says that it kept another setting.
  EXPECT_FALSE(gateway.agent.stored.remoteAccessEnabled);
  EXPECT_TRUE(publish->isChecked());
  EXPECT_FALSE(remote->isChecked());
  const auto told = container.read(core::feedback::appFeedbackProvider);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_EQ(told->message, QStringLiteral("节点代理保存的共享网络设置与所选的不同，页面显示节点代理保存的设置"));
}

}  // namespace
}  // namespace features::lan_sharing
