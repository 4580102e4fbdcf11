/*
 * Tests the connector, lifecycle hook and remote-control settings pages as widgets, with fake
 * gateways in place of the node agent. Hosted puts a page into a provider scope of its own and
 * shows it; a test then changes the fake's data, acts through the page's controls, lets events run
 * and reads what is visible. No translation table is given, so expected texts are keys or built-in
 * fallbacks. A recurring theme is that a reload updates cards in place, so that focus and scroll
 * position survive.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/agent/settings/presentation/connector_settings_page.h"
#include "features/agent/settings/presentation/lifecycle_hook_settings_page.h"
#include "features/agent/settings/presentation/remote_control_settings_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent {
namespace {

// Several rounds, because handling one event can queue others, such as an answer that updates
// widgets which then need a new layout.
void settle() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// What root shows: rows and sections are kept hidden while they have nothing to show.
QStringList texts(const QWidget* root) {
  QStringList out;
  for (const auto* label : root->findChildren<QLabel*>()) {
    // isVisibleTo asks whether the label would show if root did, so texts can be read even on a
    // root that is not on screen itself.
    if (label->isVisibleTo(root)) out.append(label->text());
  }
  for (const auto* button : root->findChildren<QPushButton*>()) {
    if (button->isVisibleTo(root)) out.append(button->text());
  }
  return out;
}

// The child of that name when root shows it.
template <class W>
W* shownChild(const QWidget* root, const QString& name) {
  // Looks at each child of that name, as a hidden one may come before the shown one.
  for (auto* child : root->findChildren<W*>(name)) {
    if (child->isVisibleTo(root)) return child;
  }
  return nullptr;
}

// Matches a part of a text, where QStringList::contains wants the whole. For labels that join a
// key with other words.
bool anyContains(const QStringList& list, const QString& part) {
  return std::any_of(list.begin(), list.end(), [&](const QString& t) { return t.contains(part); });
}

// Gives w the keyboard focus in its shown window.
void focus(QWidget* w) {
  // A widget gets the focus only in the active window, and showing a window in a test does not
  // surely make it active.
  QApplication::setActiveWindow(w->window());
  w->setFocus(Qt::OtherFocusReason);
  settle();
}

// Scrolls area to its end and answers the position reached (above zero).
int scrolledDown(QScrollArea* area) {
  // The scroll range is known only after the layout has run.
  settle();
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  return area->verticalScrollBar()->value();
}

// QPointers turn null when their widget is deleted. Comparing two such lists therefore shows
// whether the very same widgets are still there in the same order, not merely new ones with equal
// names.
template <class Row>
QList<QPointer<QWidget>> rowsNamed(const QWidget* root, const QString& prefix) {
  QList<QPointer<QWidget>> out;
  for (auto* row : root->findChildren<Row*>()) {
    if (row->objectName().startsWith(prefix) && row->isVisibleTo(root)) out.append(row);
  }
  return out;
}

// Keys show as themselves (or their fallbacks): no translation table.
std::vector<core::state::Override> withoutTable(std::vector<core::state::Override> overrides) {
  // An empty optional takes the place of the table, so the results do not depend on a language.
  overrides.push_back(core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()));
  return overrides;
}

// A page in a scope of its own, shown.
template <class Page>
struct Hosted {
  // Takes ownership of made. The scope is attached before the page is shown, so that loading reads
  // from the fakes.
  explicit Hosted(std::vector<core::state::Override> overrides, Page* made)
      : container(withoutTable(std::move(overrides))), page(made) {
    core::state::attachScope(*page, container);
    page->resize(900, 700);
    page->show();
    settle();
  }
  // Must stay above page: members are destroyed in reverse order, so the page goes while its
  // container still exists.
  core::state::ProviderContainer container;
  std::unique_ptr<Page> page;
};

// ---- Connectors ----

struct Connectors : Hosted<ConnectorSettingsPage> {
  // One fake stands for both gateways, so a test sets profiles and accounts in one place. It must
  // outlive this object, as only its address is kept.
  explicit Connectors(testing::FakeConnectorPages& fake)
      : Hosted({connectorGatewayProvider.overrideWithValue(&fake),
                configuredPermissionProfileGatewayProvider.overrideWithValue(&fake)},
               new ConnectorSettingsPage) {}
  QComboBox* selector() { return page->findChild<QComboBox*>(QStringLiteral("connector-profile-selector")); }
};

TEST(ConnectorPage, BuiltInChoicesFirstAndStandardChosen) {
  testing::FakeConnectorPages fake;
  Connectors f(fake);
  auto* selector = f.selector();
  ASSERT_NE(selector, nullptr);
  ASSERT_EQ(selector->count(), 3);
  EXPECT_EQ(selector->itemData(0).toString(), "built-in:restricted");
  EXPECT_EQ(selector->currentData().toString(), "built-in:standard");
  // Opening the page asks for capabilities once, with the chosen profile; asked records these
  // requests in order.
  ASSERT_EQ(fake.asked.size(), 1);
  EXPECT_EQ(fake.asked[0].kind, GoalPermissionProfileKind::standard);
  // No account: the policy card, then the empty card.
  EXPECT_NE(f.page->findChild<QFrame*>(QStringLiteral("connector-effective-policy")), nullptr);
  EXPECT_NE(shownChild<QFrame>(f.page.get(), QStringLiteral("connector-empty")), nullptr);

  // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the tests emit
  // it themselves to act as the user.
  emit selector->activated(0);
  settle();
  ASSERT_EQ(fake.asked.size(), 2);
  EXPECT_EQ(fake.asked[1].kind, GoalPermissionProfileKind::restricted);
  emit f.selector()->activated(0);  // the same choice again: nothing
  settle();
  EXPECT_EQ(fake.asked.size(), 2);
}

TEST(ConnectorPage, ConfiguredProfilesAndAFallbackWhenOneDisappears) {
  testing::FakeConnectorPages fake;
  // The first profile has an empty name and must show its id instead. Configured profiles follow
  // the three built-in ones, so they start at index 3.
  fake.profiles = {ConfiguredPermissionProfile{"team", ""}, ConfiguredPermissionProfile{"ops", "运维"}};
  EXPECT_EQ(connectorProfileChoices(fake.profiles).at(3).label, "team");
  Connectors f(fake);
  ASSERT_EQ(f.selector()->count(), 5);
  EXPECT_EQ(f.selector()->itemText(3), "team");
  EXPECT_EQ(f.selector()->itemText(4), QString::fromUtf8("运维"));
  emit f.selector()->activated(4);
  settle();
  EXPECT_EQ(fake.asked.last(), (PermissionProfileRef{GoalPermissionProfileKind::configured, "ops"}));
  // The chosen profile vanishes on the host. The reload must fall back to the standard one and
  // also ask for its capabilities, not just change the selector.
  fake.profiles.removeLast();
  f.page->reload();
  settle();
  EXPECT_EQ(f.page->selectedProfileKey(), "built-in:standard");
  EXPECT_EQ(f.selector()->currentData().toString(), "built-in:standard");
  EXPECT_EQ(fake.asked.last().kind, GoalPermissionProfileKind::standard);
}

TEST(ConnectorPage, AccountCardsShowOnlyTheSectionsTheyHave) {
  testing::FakeConnectorPages fake;
  // The account has an operation but neither scopes nor origins, so the headings of those two
  // sections must be absent from its card.
  ConnectorAccountCapability mail;
  mail.integrationId = QStringLiteral("mail-1");
  mail.kind = 2;
  mail.state = 1;
  mail.operations = {ConnectorOperationCapability{5, 2, true}};
  fake.capabilities = ConnectorCapabilities{{mail}, 9};
  Connectors f(fake);
  auto* card = f.page->findChild<QFrame*>(QStringLiteral("connector-account-mail-1"));
  ASSERT_NE(card, nullptr);
  const auto shown = texts(card);
  EXPECT_TRUE(shown.contains(QStringLiteral("mail-1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("connector.kind.2 · mail-1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("connector.operation.5 · connector.decision.2")));
  EXPECT_FALSE(shown.contains(QStringLiteral("connector.resource_scopes")));
  EXPECT_FALSE(shown.contains(QStringLiteral("connector.browser_origins")));
  // With an account present the empty card must not show; it may still exist as a hidden widget,
  // hence shownChild.
  EXPECT_EQ(shownChild<QFrame>(f.page.get(), QStringLiteral("connector-empty")), nullptr);
}

TEST(ConnectorPage, AFailedLoadOffersARetry) {
  testing::FakeConnectorPages fake;
  fake.failing = {"listConfiguredPermissionProfiles"};
  Connectors f(fake);
  EXPECT_TRUE(anyContains(texts(f.page.get()), QStringLiteral("connector.load_failed")));
  // Profiles are loaded first: when that fails, no capabilities are asked for. The retry must then
  // run both steps.
  EXPECT_TRUE(fake.asked.isEmpty());
  fake.failing.clear();
  auto* retry = f.page->findChild<QPushButton*>(QStringLiteral("connector-retry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  settle();
  EXPECT_EQ(fake.asked.size(), 1);
  EXPECT_NE(shownChild<QFrame>(f.page.get(), QStringLiteral("connector-empty")), nullptr);
}

TEST(ConnectorPage, AReloadKeepsTheCardsTheFocusedSelectorAndTheScroll) {
  testing::FakeConnectorPages fake;
  // Eight accounts make the list taller than the page, which the scroll check below depends on.
  for (int i = 0; i < 8; ++i) {
    ConnectorAccountCapability account;
    account.integrationId = QStringLiteral("acct-%1").arg(i);
    account.kind = 2;
    account.state = 1;
    account.operations = {ConnectorOperationCapability{5, 2, false}};
    account.resourceScopes = {ConnectorResourceScope{QStringLiteral("inbox-%1").arg(i), {}}};
    fake.capabilities.accounts.append(account);
  }
  Connectors f(fake);
  auto* list = f.page->findChild<QScrollArea*>(QStringLiteral("connector-capability-list"));
  ASSERT_NE(list, nullptr);
  const auto cards = rowsNamed<QFrame>(f.page.get(), QStringLiteral("connector-account-"));
  ASSERT_EQ(cards.size(), 8);
  focus(f.selector());
  const int scroll = scrolledDown(list);
  // Guards the test itself: at position zero, a reload that jumped to the top would go unnoticed.
  ASSERT_GT(scroll, 0);

  // A new state of one account and a new scope of another, on another profile.
  fake.capabilities.accounts[2].state = 3;
  fake.capabilities.accounts[6].resourceScopes.append(ConnectorResourceScope{QStringLiteral("drafts"), {}});
  emit f.selector()->activated(0);
  settle();
  ASSERT_EQ(fake.asked.size(), 2);
  EXPECT_EQ(QApplication::focusWidget(), f.selector());
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  // Same widgets in the same order: the cards were updated, not rebuilt. Their new texts are
  // checked next.
  EXPECT_EQ(rowsNamed<QFrame>(f.page.get(), QStringLiteral("connector-account-")), cards);
  EXPECT_TRUE(texts(cards[2]).contains(QStringLiteral("connector.state.3")));
  EXPECT_TRUE(texts(cards[6]).contains(QStringLiteral("drafts")));
  EXPECT_TRUE(texts(cards[6]).contains(QStringLiteral("inbox-6")));
  // An account that goes takes its card alone.
  fake.capabilities.accounts.removeAt(4);
  f.page->reload();
  settle();
  // The card may be deleted or just hidden; both count as gone.
  EXPECT_TRUE(cards[4].isNull() || !cards[4]->isVisibleTo(f.page.get()));
  EXPECT_EQ(rowsNamed<QFrame>(f.page.get(), QStringLiteral("connector-account-")).size(), 7);
  // The card behind the removed one must survive, so rows are matched by account and not by
  // position.
  EXPECT_FALSE(cards[5].isNull());
}

// ---- Lifecycle hooks ----

struct Hooks : Hosted<LifecycleHookSettingsPage> {
  explicit Hooks(testing::FakeHookGateway& fake)
      : Hosted({lifecycleHookGatewayProvider.overrideWithValue(&fake)}, new LifecycleHookSettingsPage) {}
};

TEST(LifecycleHookPage, AddNeedsAHandlerAndListsFollowTheState) {
  testing::FakeHookGateway fake;
  // The three numbers are event kinds. Their texts appear in the card below in the same order,
  // joined by slashes.
  fake.configs = {LifecycleHookConfig{"h1", "audit-log", true, {1, 30, 42}, {}}};
  Hooks f(fake);
  EXPECT_EQ(fake.calls.count(QStringLiteral("listConfigs")), 1);
  // No handler has been reported yet, and a hook cannot be added without one.
  EXPECT_FALSE(f.page->addButton()->isEnabled());
  auto* card = f.page->findChild<QFrame*>(core::debug::MCPDebugKeys::lifecycleHookConfig("h1"));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(texts(card).contains(QStringLiteral("audit-log · Session started / Before tool execution / Compaction failed")));

  fake.handlers = {LifecycleHookHandler{"audit-log", {11}}};
  QList<LifecycleHookAuditRecord> records;
  for (int i = 0; i < 50; ++i) {
    // The first record gets status 9, which has no text of its own; it must read "Unknown" below
    // and carry the error icon.
    records.append(LifecycleHookAuditRecord{"h1", QStringLiteral("inv-%1").arg(i), 30, i == 0 ? 9 : 2, 12});
  }
  fake.audits = LifecycleHookAuditPage{records, true};
  f.page->findChild<QToolButton*>(QStringLiteral("lifecycle_hook_refresh"))->click();
  settle();
  EXPECT_TRUE(f.page->addButton()->isEnabled());
  f.page->tabs()->setCurrentIndex(1);
  settle();
  // Asked for after the switch, so that it is the audit tab's content.
  auto* tab = f.page->tabs()->currentContent();
  int cards = 0;
  for (auto* frame : tab->findChildren<QFrame*>()) {
    cards += frame->objectName().startsWith(QStringLiteral("lifecycle_hook_audit_")) ? 1 : 0;
  }
  EXPECT_EQ(cards, 50);
  // The notice about further records follows hasMore, which was set to true above.
  EXPECT_NE(shownChild<QLabel>(tab, QStringLiteral("lifecycle_hook_more_audits")), nullptr);
  auto* rejected = tab->findChild<QFrame*>(core::debug::MCPDebugKeys::lifecycleHookAudit("inv-0"));
  ASSERT_NE(rejected, nullptr);
  EXPECT_TRUE(texts(rejected).contains(QStringLiteral("h1 · Unknown")));
  EXPECT_EQ(lifecycleHookStatusIcon(9), "error");
}

TEST(LifecycleHookPage, ARefreshKeepsTheAuditCardsAndTheScroll) {
  testing::FakeHookGateway fake;
  QList<LifecycleHookAuditRecord> records;
  // Status 1 for all records; one of them changes to 2 later to show an update in place.
  for (int i = 0; i < 20; ++i) records.append(LifecycleHookAuditRecord{"h1", QStringLiteral("inv-%1").arg(i), 30, 1, 12});
  fake.audits = LifecycleHookAuditPage{records, false};
  Hooks f(fake);
  f.page->tabs()->setCurrentIndex(1);
  settle();
  auto* tab = f.page->tabs()->currentContent();
  auto* list = tab->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  const auto cards = rowsNamed<QFrame>(tab, QStringLiteral("lifecycle_hook_audit_"));
  ASSERT_EQ(cards.size(), 20);
  auto* refresh = f.page->findChild<QToolButton*>(QStringLiteral("lifecycle_hook_refresh"));
  // The focused button is also the one that is clicked, so the refresh must not take the focus
  // away, for example by disabling it for good.
  focus(refresh);
  const int scroll = scrolledDown(list);
  ASSERT_GT(scroll, 0);

  // The running call completes and an older page follows.
  fake.audits.records[3].status = 2;
  fake.audits.hasMore = true;
  refresh->click();
  settle();
  EXPECT_EQ(QApplication::focusWidget(), refresh);
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  // The changed status and the new notice must not cause the cards to be made anew.
  EXPECT_EQ(rowsNamed<QFrame>(tab, QStringLiteral("lifecycle_hook_audit_")), cards);
  EXPECT_TRUE(texts(cards[3]).contains(QStringLiteral("h1 · Completed")));
  EXPECT_NE(shownChild<QLabel>(tab, QStringLiteral("lifecycle_hook_more_audits")), nullptr);
}

TEST(LifecycleHookPage, DraftFormKeepsThePolicyConsistent) {
  // The second handler lists 31 before 30, which shows that the form keeps the handler's order: 31
  // is preselected further down.
  LifecycleHookDraftForm form({LifecycleHookHandler{"run-only", {11, 12}}, LifecycleHookHandler{"tools", {31, 30}}});
  EXPECT_FALSE(form.failurePolicyShown());
  EXPECT_EQ(form.timeoutField()->currentData().toInt(), 1000);
  EXPECT_EQ(form.profileField()->currentData().toInt(), static_cast<int>(GoalPermissionProfileKind::standard));
  EXPECT_TRUE(form.enabledField()->isChecked());

  // A blank id gives no draft, and neither does one of spaces alone; otherwise the id is trimmed,
  // as "  audit-tools " shows.
  EXPECT_EQ(form.submit(), std::nullopt);  // blank hook id
  form.hookIdField()->setText(QStringLiteral("   "));
  EXPECT_EQ(form.submit(), std::nullopt);
  form.hookIdField()->setText(QStringLiteral("  audit-tools "));
  auto draft = form.submit();
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->hookId, "audit-tools");
  EXPECT_EQ(draft->handlerId, "run-only");
  // A draft carries just the selected event, here the handler's first, and not the whole list of
  // 11 and 12.
  EXPECT_EQ(draft->eventKinds, QList<int>{11});
  EXPECT_EQ(draft->failurePolicy, kHookFailurePolicyContinue);

  // Choosing another handler must refill the events from it; the failure policy stays hidden, as
  // 31 does not offer one.
  emit form.handlerField()->activated(1);
  EXPECT_EQ(form.eventField()->currentData().toInt(), 31);
  EXPECT_FALSE(form.failurePolicyShown());
  // setCurrentIndex changes the value but does not send activated, so both calls are needed to act
  // like a user.
  form.eventField()->setCurrentIndex(1);
  emit form.eventField()->activated(1);
  EXPECT_TRUE(form.failurePolicyShown());
  form.failurePolicyField()->setCurrentIndex(1);
  EXPECT_EQ(form.submit()->failurePolicy, kHookFailurePolicyFailRun);
  // Going back to an event without a policy choice must drop "fail run" from the draft, or a
  // hidden field would still take effect.
  form.eventField()->setCurrentIndex(0);
  emit form.eventField()->activated(0);
  EXPECT_FALSE(form.failurePolicyShown());
  EXPECT_EQ(form.submit()->failurePolicy, kHookFailurePolicyContinue);
  form.eventField()->setCurrentIndex(1);
  emit form.eventField()->activated(1);
  // The earlier choice is not remembered: on return to event 30 the field starts at "continue"
  // again.
  EXPECT_EQ(form.failurePolicyField()->currentData().toInt(), kHookFailurePolicyContinue);

  // With a valid id but a handler without events there is nothing to listen to, so no draft comes
  // out.
  LifecycleHookDraftForm empty({LifecycleHookHandler{"none", {}}});
  empty.hookIdField()->setText(QStringLiteral("x"));
  EXPECT_EQ(empty.submit(), std::nullopt);
}

// ---- Remote control ----

struct Remote : Hosted<RemoteControlSettingsPage> {
  // The scope names the run to pair with. Without one, the page offers no pairing.
  Remote(testing::FakeRemoteGateway& fake, std::optional<RemotePairingScope> scope)
      : Hosted({remoteControlGatewayProvider.overrideWithValue(&fake)}, new RemoteControlSettingsPage(scope)) {}
};

TEST(RemoteControlPage, WithoutARunOnlyTheDevicesShow) {
  testing::FakeRemoteGateway fake;
  RemoteDevice revoked;
  revoked.deviceId = QStringLiteral("old");
  revoked.state = kRemoteDeviceStateRevoked;
  RemoteDevice fresh;
  fresh.deviceId = QStringLiteral("new");
  fake.devices = {revoked, fresh};
  Remote f(fake, std::nullopt);
  EXPECT_EQ(shownChild<QFrame>(f.page.get(), QStringLiteral("remote_control_pairing_card")), nullptr);
  // A revoked device keeps its place in the list but loses its revoke button.
  EXPECT_EQ(shownChild<QToolButton>(f.page.get(), core::debug::MCPDebugKeys::remoteControlRevoke("old")), nullptr);
  EXPECT_NE(shownChild<QToolButton>(f.page.get(), core::debug::MCPDebugKeys::remoteControlRevoke("new")), nullptr);
  auto* card = f.page->findChild<QFrame*>(core::debug::MCPDebugKeys::remoteControlDevice("new"));
  ASSERT_NE(card, nullptr);
  const auto shown = texts(card);
  // The device has no name, so its id stands in; with no session known, it reads as never
  // connected.
  EXPECT_TRUE(shown.contains(QStringLiteral("new")));
  EXPECT_TRUE(anyContains(shown, QStringLiteral("remote_control.presence.never_connected")));
  EXPECT_TRUE(anyContains(shown, QStringLiteral("remote_control.devices.last_seen")));
  // The guard is in createPairing itself and not just in the hidden card: called directly without
  // a scope, it sends nothing.
  core::async::blockingWait(f.page->createPairing());
  EXPECT_TRUE(fake.sentDrafts.isEmpty());
}

TEST(RemoteControlPage, AReloadKeepsTheCardsTheFocusedRevokeButtonAndTheScroll) {
  testing::FakeRemoteGateway fake;
  for (int i = 0; i < 12; ++i) {
    RemoteDevice device;
    device.deviceId = QStringLiteral("dev-%1").arg(i);
    fake.devices.append(device);
  }
  Remote f(fake, std::nullopt);
  auto* list = f.page->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  const auto cards = rowsNamed<QFrame>(f.page.get(), QStringLiteral("remote_control_device_"));
  ASSERT_EQ(cards.size(), 12);
  // Device 10 lies near the end of the list, and neither of the changes below touches it, so its
  // button must keep the focus.
  auto* revoke = shownChild<QToolButton>(f.page.get(), core::debug::MCPDebugKeys::remoteControlRevoke("dev-10"));
  ASSERT_NE(revoke, nullptr);
  focus(revoke);
  const int scroll = scrolledDown(list);
  ASSERT_GT(scroll, 0);

  // One device comes online, another is revoked elsewhere; the list shows its progress meanwhile.
  fake.devices[3].latestSessionState = kRemoteSessionStateOnline;
  fake.devices[5].state = kRemoteDeviceStateRevoked;
  // Waits for the whole load, so the checks see the final list and not its progress display.
  core::async::blockingWait(f.page->loadDevices());
  settle();
  EXPECT_EQ(QApplication::focusWidget(), revoke);
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  // The device revoked here stays as a card; only its button goes, as checked at the end.
  EXPECT_EQ(rowsNamed<QFrame>(f.page.get(), QStringLiteral("remote_control_device_")), cards);
  EXPECT_TRUE(anyContains(texts(cards[3]), QStringLiteral("remote_control.presence.online")));
  EXPECT_EQ(shownChild<QToolButton>(f.page.get(), core::debug::MCPDebugKeys::remoteControlRevoke("dev-5")), nullptr);
}

// A draft outlives failure: the first three calls send the same request id and code, two failing
// and the third succeeding. Success uses the draft up, so the fourth call must bring a new id and
// a new code.
TEST(RemoteControlPage, AFailedPairingIsRepeatedWithTheSameDraft) {
  testing::FakeRemoteGateway fake;
  Remote f(fake, RemotePairingScope{"p", "t", "r"});
  ASSERT_NE(shownChild<QFrame>(f.page.get(), QStringLiteral("remote_control_pairing_card")), nullptr);
  fake.failing = {"createPairing"};
  core::async::blockingWait(f.page->createPairing());
  core::async::blockingWait(f.page->createPairing());
  // The fake records a draft even when the call fails, which makes the repeats visible.
  ASSERT_EQ(fake.sentDrafts.size(), 2);
  EXPECT_EQ(fake.sentDrafts[1], fake.sentDrafts[0]);
  EXPECT_FALSE(f.page->pairing().has_value());
  fake.failing.clear();
  core::async::blockingWait(f.page->createPairing());
  EXPECT_EQ(fake.sentDrafts[2], fake.sentDrafts[0]);
  ASSERT_TRUE(f.page->pairing().has_value());
  settle();
  // The shown code is the one the page made and sent in its draft.
  EXPECT_EQ(f.page->findChild<QLabel*>(QStringLiteral("remote_control_pairing_code"))->text(), fake.sentDrafts[0].pairingCode);
  core::async::blockingWait(f.page->createPairing());
  EXPECT_NE(fake.sentDrafts[3].requestId, fake.sentDrafts[0].requestId);
  EXPECT_NE(fake.sentDrafts[3].pairingCode, fake.sentDrafts[0].pairingCode);
  // The busy flag must be cleared after the last call, or the page would stay blocked.
  EXPECT_FALSE(f.page->creatingPairing());
}

}  // namespace
}  // namespace features::agent
