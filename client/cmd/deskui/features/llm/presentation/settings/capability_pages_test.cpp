/*
 * Checks how the connector, lifecycle hook and remote-control pages behave on in-memory fake
 * gateways. Each page is created inside a Hosted fixture, which overrides the gateways, attaches a
 * provider scope and shows the page. The tests then change the fake or act on widgets found by
 * object name, call settle() so that pending work runs, and compare the widgets with what the fake
 * recorded. The fakes are passed by pointer, so a test declares its fake before the fixture. No
 * translation table is loaded, so expected texts are lookup keys or built-in fallbacks.
 */
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/widgets/lazy_tab_view.h"
#include "features/llm/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/llm/presentation/settings/connector_settings_page.h"
#include "features/llm/presentation/settings/lifecycle_hook_settings_page.h"
#include "features/llm/presentation/settings/remote_control_settings_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::llm {
namespace {

// Handling one event can queue another, such as an answer that triggers a rebuild, so a single
// pass is not enough. Six rounds is a fixed number and no condition is checked; a longer chain of
// steps would need more.
void settle() {
  for (int i = 0; i < 6; ++i) {
    core::async::drainEvents();
    QApplication::processEvents();
  }
}

// Collects label texts first and push button texts after them, at any depth and whether visible or
// not. Tool buttons are not included.
QStringList texts(const QWidget* root) {
  QStringList out;
  for (const auto* label : root->findChildren<QLabel*>()) out.append(label->text());
  for (const auto* button : root->findChildren<QPushButton*>()) out.append(button->text());
  return out;
}

// Matches part of a text, for lines that join several pieces; QStringList::contains() would need
// the whole line.
bool anyContains(const QStringList& list, const QString& part) {
  return std::any_of(list.begin(), list.end(), [&](const QString& t) { return t.contains(part); });
}

// Keys show as themselves (or their fallbacks): no translation table.
std::vector<core::state::Override> withoutTable(std::vector<core::state::Override> overrides) {
  overrides.push_back(core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()));
  return overrides;
}

// A page in a scope of its own, shown.
template <class Page>
struct Hosted {
  // Takes ownership of the page. The scope is attached before the page is shown, so its first
  // update already finds the fake gateways.
  explicit Hosted(std::vector<core::state::Override> overrides, Page* made)
      : container(withoutTable(std::move(overrides))), page(made) {
    core::state::attachScope(*page, container);
    page->resize(900, 700);
    page->show();
    settle();
  }
  // Declared before the page, so the page is destroyed first and never outlives the providers it
  // uses.
  core::state::ProviderContainer container;
  std::unique_ptr<Page> page;
};

// ---- Connectors ----

struct Connectors : Hosted<ConnectorSettingsPage> {
  // One fake serves as both gateways, so a test can set profiles and capabilities in one place and
  // read the questions asked from the same object.
  explicit Connectors(testing::FakeConnectorPages& fake)
      : Hosted({connectorGatewayProvider.overrideWithValue(&fake),
                configuredPermissionProfileGatewayProvider.overrideWithValue(&fake)},
               new ConnectorSettingsPage) {}
  // Searches anew on each call, so a test also gets the right widget when an update has replaced
  // the selector.
  QComboBox* selector() { return page->findChild<QComboBox*>(QStringLiteral("connector-profile-selector")); }
};

TEST(ConnectorPage, BuiltInChoicesFirstAndStandardChosen) {
  testing::FakeConnectorPages fake;
  Connectors f(fake);
  auto* selector = f.selector();
  ASSERT_NE(selector, nullptr);
  // With no configured profiles there are just the three built-in choices. Restricted comes first,
  // yet standard is the one selected.
  ASSERT_EQ(selector->count(), 3);
  EXPECT_EQ(selector->itemData(0).toString(), "built-in:restricted");
  EXPECT_EQ(selector->currentData().toString(), "built-in:standard");
  // Opening the page asks for capabilities once, for the selected profile.
  ASSERT_EQ(fake.asked.size(), 1);
  EXPECT_EQ(fake.asked[0].kind, GoalPermissionProfileKind::standard);
  // No account: the policy card, then the empty card.
  EXPECT_NE(f.page->findChild<QFrame*>(QStringLiteral("connector-effective-policy")), nullptr);
  EXPECT_NE(f.page->findChild<QFrame*>(QStringLiteral("connector-empty")), nullptr);

  // QComboBox sends activated() for a user's choice and not for a change made by code, so the test
  // emits it by hand. The page has to act on the index it carries.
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
  // The first profile has an empty display name and is listed by its id, "team"; the second shows
  // its name. They follow the three built-in choices, at indexes 3 and 4.
  fake.profiles = {ConfiguredPermissionProfile{"team", ""}, ConfiguredPermissionProfile{"ops", "运维"}};
  EXPECT_EQ(connectorProfileChoices(fake.profiles).at(3).label, "team");
  Connectors f(fake);
  ASSERT_EQ(f.selector()->count(), 5);
  EXPECT_EQ(f.selector()->itemText(3), "team");
  EXPECT_EQ(f.selector()->itemText(4), QString::fromUtf8("运维"));
  emit f.selector()->activated(4);
  settle();
  EXPECT_EQ(fake.asked.last(), (PermissionProfileRef{GoalPermissionProfileKind::configured, "ops"}));
  // Removes "ops", the profile selected just above. After the reload, the page's key, the selector
  // and the latest question must all be back at standard; a change to one alone would leave them
  // out of step.
  fake.profiles.removeLast();
  f.page->reload();
  settle();
  EXPECT_EQ(f.page->selectedProfileKey(), "built-in:standard");
  EXPECT_EQ(f.selector()->currentData().toString(), "built-in:standard");
  EXPECT_EQ(fake.asked.last().kind, GoalPermissionProfileKind::standard);
}

TEST(ConnectorPage, AccountCardsShowOnlyTheSectionsTheyHave) {
  testing::FakeConnectorPages fake;
  ConnectorAccountCapability mail;
  mail.integrationId = QStringLiteral("mail-1");
  mail.kind = 2;
  mail.state = 1;
  // The account has one operation and neither resource scopes nor browser origins, so the card
  // must show the operation line and leave out the other two headings.
  mail.operations = {ConnectorOperationCapability{5, 2, true}};
  fake.capabilities = ConnectorCapabilities{{mail}, 9};
  Connectors f(fake);
  auto* card = f.page->findChild<QFrame*>(QStringLiteral("connector-account-mail-1"));
  ASSERT_NE(card, nullptr);
  // The numbers end up in the keys: kind 2 reads "connector.kind.2", and operation 5 with decision
  // 2 reads "connector.operation.5 · connector.decision.2".
  const auto shown = texts(card);
  EXPECT_TRUE(shown.contains(QStringLiteral("mail-1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("connector.kind.2 · mail-1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("connector.operation.5 · connector.decision.2")));
  EXPECT_FALSE(shown.contains(QStringLiteral("connector.resource_scopes")));
  EXPECT_FALSE(shown.contains(QStringLiteral("connector.browser_origins")));
  EXPECT_EQ(f.page->findChild<QFrame*>(QStringLiteral("connector-empty")), nullptr);
}

TEST(ConnectorPage, AFailedLoadOffersARetry) {
  testing::FakeConnectorPages fake;
  // The fake fails by method name. Profiles are loaded before capabilities, so this failure must
  // stop the page before it asks for any.
  fake.failing = {"listConfiguredPermissionProfiles"};
  Connectors f(fake);
  EXPECT_TRUE(anyContains(texts(f.page.get()), QStringLiteral("connector.load_failed")));
  EXPECT_TRUE(fake.asked.isEmpty());
  fake.failing.clear();
  auto* retry = f.page->findChild<QPushButton*>(QStringLiteral("connector-retry"));
  ASSERT_NE(retry, nullptr);
  // The retry runs the whole load again: the profiles now arrive, one capability question follows,
  // and the empty card takes the place of the error.
  retry->click();
  settle();
  EXPECT_EQ(fake.asked.size(), 1);
  EXPECT_NE(f.page->findChild<QFrame*>(QStringLiteral("connector-empty")), nullptr);
}

// ---- Lifecycle hooks ----

struct Hooks : Hosted<LifecycleHookSettingsPage> {
  explicit Hooks(testing::FakeHookGateway& fake)
      : Hosted({lifecycleHookGatewayProvider.overrideWithValue(&fake)}, new LifecycleHookSettingsPage) {}
};

TEST(LifecycleHookPage, AddNeedsAHandlerAndListsFollowTheState) {
  testing::FakeHookGateway fake;
  // Event kinds 1, 30 and 42 appear on the card as their English fallback names, in this order. No
  // handler is set yet, so a hook is listed while the add button stays disabled.
  fake.configs = {LifecycleHookConfig{"h1", "audit-log", true, {1, 30, 42}, {}}};
  Hooks f(fake);
  EXPECT_EQ(fake.calls.count(QStringLiteral("listConfigs")), 1);
  EXPECT_FALSE(f.page->addButton()->isEnabled());
  auto* card = f.page->findChild<QFrame*>(core::debug::MCPDebugKeys::lifecycleHookConfig("h1"));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(texts(card).contains(QStringLiteral("audit-log · Session started / Before tool execution / Compaction failed")));

  // Changing the fake tells the page nothing; the new handler and audits show up after the click
  // on refresh.
  fake.handlers = {LifecycleHookHandler{"audit-log", {11}}};
  QList<LifecycleHookAuditRecord> records;
  // Fifty records with distinct ids give fifty cards. The first has status 9, which has no name
  // and must read "Unknown" with the error icon; the others have status 2.
  for (int i = 0; i < 50; ++i) {
    records.append(LifecycleHookAuditRecord{"h1", QStringLiteral("inv-%1").arg(i), 30, i == 0 ? 9 : 2, 12});
  }
  // The flag set to true says that more records exist, which brings up the note about further
  // audits.
  fake.audits = LifecycleHookAuditPage{records, true};
  f.page->findChild<QToolButton*>(QStringLiteral("lifecycle_hook_refresh"))->click();
  settle();
  EXPECT_TRUE(f.page->addButton()->isEnabled());
  f.page->tabs()->setCurrentIndex(1);
  settle();
  // Fetched after the tab change has settled, so that it is the audit tab's content and not that
  // of the configuration tab.
  auto* tab = f.page->tabs()->currentContent();
  int cards = 0;
  // Cards are counted by their object name prefix, as the search also returns frames that are not
  // audit cards.
  for (auto* frame : tab->findChildren<QFrame*>()) {
    cards += frame->objectName().startsWith(QStringLiteral("lifecycle_hook_audit_")) ? 1 : 0;
  }
  EXPECT_EQ(cards, 50);
  EXPECT_NE(tab->findChild<QLabel*>(QStringLiteral("lifecycle_hook_more_audits")), nullptr);
  auto* rejected = tab->findChild<QFrame*>(core::debug::MCPDebugKeys::lifecycleHookAudit("inv-0"));
  ASSERT_NE(rejected, nullptr);
  EXPECT_TRUE(texts(rejected).contains(QStringLiteral("h1 · Unknown")));
  EXPECT_EQ(lifecycleHookStatusIcon(9), "error");
}

TEST(LifecycleHookPage, DraftFormKeepsThePolicyConsistent) {
  // The two handlers differ in their events: the first has 11 and 12, the second 31 and then 30.
  // Of the events chosen in this test, 30 is the one that offers a failure policy.
  LifecycleHookDraftForm form({LifecycleHookHandler{"run-only", {11, 12}}, LifecycleHookHandler{"tools", {31, 30}}});
  EXPECT_FALSE(form.failurePolicyShown());
  EXPECT_EQ(form.timeoutField()->currentData().toInt(), 1000);
  EXPECT_EQ(form.profileField()->currentData().toInt(), static_cast<int>(GoalPermissionProfileKind::standard));
  EXPECT_TRUE(form.enabledField()->isChecked());

  EXPECT_EQ(form.submit(), std::nullopt);  // blank hook id
  // Spaces count as blank, so the form still refuses. Further down, "  audit-tools " is accepted
  // and comes out trimmed.
  form.hookIdField()->setText(QStringLiteral("   "));
  EXPECT_EQ(form.submit(), std::nullopt);
  form.hookIdField()->setText(QStringLiteral("  audit-tools "));
  auto draft = form.submit();
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->hookId, "audit-tools");
  EXPECT_EQ(draft->handlerId, "run-only");
  EXPECT_EQ(draft->eventKinds, QList<int>{11});
  EXPECT_EQ(draft->failurePolicy, kHookFailurePolicyContinue);

  // Choosing another handler replaces the event choices and selects its first event in the
  // handler's own order: 31, not the lower 30.
  emit form.handlerField()->activated(1);
  EXPECT_EQ(form.eventField()->currentData().toInt(), 31);
  EXPECT_FALSE(form.failurePolicyShown());
  // Setting the index alone doesn't send activated(), so both steps are needed to imitate a user's
  // choice.
  form.eventField()->setCurrentIndex(1);
  emit form.eventField()->activated(1);
  EXPECT_TRUE(form.failurePolicyShown());
  form.failurePolicyField()->setCurrentIndex(1);
  EXPECT_EQ(form.submit()->failurePolicy, kHookFailurePolicyFailRun);
  // Going back to event 31 hides the policy, and the draft must then say "continue" although "fail
  // run" was picked before. A hidden choice must not reach the draft.
  form.eventField()->setCurrentIndex(0);
  emit form.eventField()->activated(0);
  EXPECT_FALSE(form.failurePolicyShown());
  EXPECT_EQ(form.submit()->failurePolicy, kHookFailurePolicyContinue);
  // Returning to event 30 shows "continue" again, so the earlier pick was reset and not merely
  // hidden.
  form.eventField()->setCurrentIndex(1);
  emit form.eventField()->activated(1);
  EXPECT_EQ(form.failurePolicyField()->currentData().toInt(), kHookFailurePolicyContinue);

  // This handler has no events to choose from, so the form gives no draft even with a valid hook
  // id.
  LifecycleHookDraftForm empty({LifecycleHookHandler{"none", {}}});
  empty.hookIdField()->setText(QStringLiteral("x"));
  EXPECT_EQ(empty.submit(), std::nullopt);
}

// ---- Remote control ----

struct Remote : Hosted<RemoteControlSettingsPage> {
  // The scope names the run to pair for; without one, the page is opened for its devices alone.
  Remote(testing::FakeRemoteGateway& fake, std::optional<RemotePairingScope> scope)
      : Hosted({remoteControlGatewayProvider.overrideWithValue(&fake)}, new RemoteControlSettingsPage(scope)) {}
};

TEST(RemoteControlPage, WithoutARunOnlyTheDevicesShow) {
  testing::FakeRemoteGateway fake;
  // The revoked device must be listed without a revoke button, while the fresh one has it.
  RemoteDevice revoked;
  revoked.deviceId = QStringLiteral("old");
  revoked.state = kRemoteDeviceStateRevoked;
  RemoteDevice fresh;
  fresh.deviceId = QStringLiteral("new");
  fake.devices = {revoked, fresh};
  Remote f(fake, std::nullopt);
  EXPECT_EQ(f.page->findChild<QFrame*>(QStringLiteral("remote_control_pairing_card")), nullptr);
  EXPECT_EQ(f.page->findChild<QToolButton*>(core::debug::MCPDebugKeys::remoteControlRevoke("old")), nullptr);
  EXPECT_NE(f.page->findChild<QToolButton*>(core::debug::MCPDebugKeys::remoteControlRevoke("new")), nullptr);
  // The fresh device has only an id, so its card shows "new" as the name and reports that it has
  // never connected.
  auto* card = f.page->findChild<QFrame*>(core::debug::MCPDebugKeys::remoteControlDevice("new"));
  ASSERT_NE(card, nullptr);
  const auto shown = texts(card);
  EXPECT_TRUE(shown.contains(QStringLiteral("new")));
  EXPECT_TRUE(anyContains(shown, QStringLiteral("remote_control.presence.never_connected")));
  EXPECT_TRUE(anyContains(shown, QStringLiteral("remote_control.devices.last_seen")));
  // Without a scope the call completes and sends nothing.
  core::async::blockingWait(f.page->createPairing());
  EXPECT_TRUE(fake.sentDrafts.isEmpty());
}

TEST(RemoteControlPage, AFailedPairingIsRepeatedWithTheSameDraft) {
  testing::FakeRemoteGateway fake;
  Remote f(fake, RemotePairingScope{"p", "t", "r"});
  ASSERT_NE(f.page->findChild<QFrame*>(QStringLiteral("remote_control_pairing_card")), nullptr);
  // Two failed attempts come first. Both must send the same draft, request id and pairing code
  // included, and no pairing may be shown for them.
  fake.failing = {"createPairing"};
  core::async::blockingWait(f.page->createPairing());
  core::async::blockingWait(f.page->createPairing());
  ASSERT_EQ(fake.sentDrafts.size(), 2);
  EXPECT_EQ(fake.sentDrafts[1], fake.sentDrafts[0]);
  EXPECT_FALSE(f.page->pairing().has_value());
  fake.failing.clear();
  core::async::blockingWait(f.page->createPairing());
  // The first attempt to succeed still uses that draft, so the page keeps it until a pairing
  // exists.
  EXPECT_EQ(fake.sentDrafts[2], fake.sentDrafts[0]);
  ASSERT_TRUE(f.page->pairing().has_value());
  settle();
  // The code on the page is the one from the draft that was sent.
  EXPECT_EQ(f.page->findChild<QLabel*>(QStringLiteral("remote_control_pairing_code"))->text(), fake.sentDrafts[0].pairingCode);
  // A success uses the draft up: the fourth attempt has a new request id and a new code, so two
  // pairings never share them.
  core::async::blockingWait(f.page->createPairing());
  EXPECT_NE(fake.sentDrafts[3].requestId, fake.sentDrafts[0].requestId);
  EXPECT_NE(fake.sentDrafts[3].pairingCode, fake.sentDrafts[0].pairingCode);
  EXPECT_FALSE(f.page->creatingPairing());
}

}  // namespace
}  // namespace features::llm
