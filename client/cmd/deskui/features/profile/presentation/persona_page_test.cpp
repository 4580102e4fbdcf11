/*
 * Drives the persona page through its real widgets, with fake gateways behind a provider
 * container, so a test covers the whole path from a typed field to the recorded update and back to
 * the form. Loads and saves stay open until a test answers them by hand, which makes the states in
 * between visible; newer personas, errors and endings come in through the fake's watch. Work is
 * queued, so a test changes the fake or a widget, settles, and then looks. The closing test builds
 * its own container because it needs the scope derived from the account status, where the fixture
 * sets it directly.
 */
#include "features/profile/presentation/persona_page.h"
#include "features/profile/presentation/identity_page_test_support.h"

#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "core/i18n/i18n_providers.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_state_service.h"
#include "core/services/active_space_providers.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/profile_identity_scope.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/account/identity/testing/fake_profile_identity_gateway.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <stdexcept>

namespace features::identity {
namespace {

using core::services::ProfileIdentityScope;

// The closing test reaches this same pair from the account status: active profile p1 at generation
// 3.
const ProfileIdentityScope kScope{"p1", 3};

using testing::testScopeProvider;

// Member order carries the teardown: members go in reverse, so the window and the page it owns are
// destroyed first, then the notice subscription, then the container and the fakes it was given.
class PersonaPageTest : public ::testing::Test {
 protected:
  // No scope is set here, so a test begins with the page waiting. The container is attached to the
  // window before the page is created under it, and the account status is filled in before
  // anything can read it.
  PersonaPageTest() {
    // The display name is blank rather than empty: the account label is expected to fall back to
    // the address for it.
    auth_->status = features::auth::AuthStatus{.loggedIn = true, .email = "ann@example.com", .displayName = " "};
    notices_ = testing::collectNotices(container_, notices);
    core::state::attachScope(window_, container_);
    window_.resize(1000, 900);
    page_ = new PersonaPage(&window_);
    page_->resize(1000, 900);
    window_.show();
    settle();
  }
  // A save the test left unanswered ends here, so that no save stays held for the tests after it.
  ~PersonaPageTest() override {
    // Many tests have answered their save by now, and a completed one must not be completed a
    // second time.
    if (!gateway_->saved.isCompleted()) gateway_->saved.completeError(std::make_exception_ptr(std::runtime_error("ended")));
    // Members still exist while the destructor body runs, so whatever waited on the save can
    // finish against a live page and container.
    settle();
  }
  void settle() { testing::settle(); }
  // Puts a profile in place and answers its load, leaving a clean form at the given revision. The
  // first settle lets the page start loading, the second lets the snapshot reach the fields. A
  // save answered earlier is not reset, so a test that saves under several scopes replaces it
  // itself.
  void signIn(const ProfileIdentityScope& scope, qint64 revision, const QString& name) {
    // Has to come before the scope changes: a load completed for an earlier profile would
    // otherwise answer the new one at once with the old persona.
    gateway_->loaded = {};
    container_.read(testScopeProvider.notifier()).setState(scope);
    settle();
    gateway_->loaded.complete(testing::personaSnapshot(scope, revision, name));
    settle();
  }
  // Looks the widget up anew in the current page, so it keeps working after a test replaces the
  // page. The result is null if no descendant has both this name and this type.
  template <class W>
  W* find(const char* name) {
    return page_->findChild<W*>(QString::fromLatin1(name));
  }
  QString nameField() { return find<QLineEdit>("persona_assistant_name")->text(); }
  // Setting the text from code does not emit textEdited, which Qt keeps for typing, so the signal
  // is sent by hand to make the change count as the user's.
  void typeName(const QString& text) {
    auto* edit = find<QLineEdit>("persona_assistant_name");
    edit->setText(text);
    emit edit->textEdited(text);
    settle();
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> auth_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  // One fake stands behind both the persona and the space gateway, so the two share its state.
  std::shared_ptr<testing::FakeProfileIdentityGateway> gateway_ = std::make_shared<testing::FakeProfileIdentityGateway>();
  // With no i18n service the page's texts come out as their keys, which is what the tests compare.
  // The scope is taken from a provider the tests can set, so they can switch profiles without
  // touching the account status.
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(auth_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<ProfileIdentityGateway>(gateway_)),
       profileSpaceGatewayProvider.overrideWithValue(std::shared_ptr<ProfileSpaceGateway>(gateway_)),
       core::services::workspaceListProvider.overrideWithValue(QList<core::services::WorkspaceItem>{
           {.spaceId = "space-team", .label = "Team"}, {.spaceId = "public", .label = "Public"}}),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}};
  // Declared before the subscription that fills it, so the subscription ends first.
  std::vector<QString> notices;
  core::state::ProviderSubscription notices_;
  QWidget window_;
  // Owned by the window as its child. A test that deletes it must put a new page here, since the
  // lookups go through this pointer.
  PersonaPage* page_ = nullptr;
};

// Revision 5 replaces Nova with Vega because nothing was typed; revision 6 arrives after an edit
// and leaves the field alone.
TEST_F(PersonaPageTest, SignedOutWaitsThenTheFormFollowsTheAgentOnlyWhileClean) {
  EXPECT_EQ(page_->bodyState(), "loading");
  signIn(kScope, 4, "Nova");
  ASSERT_EQ(page_->bodyState(), "form");
  EXPECT_EQ(nameField(), "Nova");
  EXPECT_EQ(find<QLabel>("persona_scope_account")->text(), "settings.persona.scope.account: ann@example.com");
  EXPECT_EQ(find<QLabel>("persona_scope_space")->text(), "settings.persona.scope.space: Team");
  // A form just filled from a snapshot has nothing to save; filling the fields must not count as
  // editing them.
  EXPECT_FALSE(find<QPushButton>("persona_save")->isEnabled());

  gateway_->watch.add(testing::personaSnapshot(kScope, 5, "Vega"));  // another device, no edits here
  settle();
  EXPECT_EQ(nameField(), "Vega");

  typeName("Mine");
  EXPECT_TRUE(find<QPushButton>("persona_save")->isEnabled());
  gateway_->watch.add(testing::personaSnapshot(kScope, 6, "Lyra"));
  settle();
  EXPECT_EQ(nameField(), "Mine");  // unsaved edits are kept
}

// A name of three spaces is refused locally. The defaults then go out against revision 4, the one
// loaded at the start, since the refused attempt changed nothing.
TEST_F(PersonaPageTest, InvalidInputIsCaughtBeforeAnyCallAndRestoreSavesTheDefaults) {
  signIn(kScope, 4, "Nova");
  typeName("   ");
  find<QPushButton>("persona_save")->click();
  settle();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), "settings.persona.invalid");
  // Refused on this machine: no service's id, and a step that fits an entry to correct.
  const auto refused = *container_.read(core::feedback::appFeedbackProvider);
  EXPECT_FALSE(refused.diagnosticId);
  ASSERT_TRUE(refused.errorGuidance);
  EXPECT_EQ(refused.errorGuidance->dataState, core::feedback::AppFeedbackDataState::unchanged);
  EXPECT_EQ(refused.errorGuidance->localNextStep, core::feedback::LocalNextStep::correctInput);
  EXPECT_TRUE(gateway_->updates.empty());
  // The keyboard focus lands in the field that has to be corrected.
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("persona_assistant_name"));

  // Restoring changes the fields and makes the form dirty, but sends nothing: the single update
  // counted below comes from the save click.
  find<QPushButton>("persona_reset")->click();
  EXPECT_TRUE(find<QPushButton>("persona_save")->isEnabled());
  find<QPushButton>("persona_save")->click();
  settle();
  ASSERT_EQ(gateway_->updates.size(), 1u);
  EXPECT_EQ(gateway_->updates[0].draft, (PersonaDraft{"", "Corvane", PersonaPreset::professional, ""}));
  EXPECT_EQ(gateway_->updates[0].expectedRevision, 4);
  EXPECT_FALSE(find<QPushButton>("persona_save")->isEnabled());  // disabled while saving
  gateway_->saved.complete(testing::personaSnapshot(kScope, 5));
  settle();
  EXPECT_EQ(notices.back(), "settings.persona.saved");
  EXPECT_FALSE(page_->isDirty());
}

// Here the conflict is the answer to a save already sent. In the next test it comes from the
// watch, before any save.
TEST_F(PersonaPageTest, AConflictKeepsTheEditsAndOffersAReload) {
  signIn(kScope, 4, "Nova");
  typeName("Mine");
  find<QPushButton>("persona_save")->click();
  gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict, {})));
  settle();
  EXPECT_TRUE(find<QWidget>("persona_error_summary")->isVisible());
  EXPECT_EQ(find<QWidget>("persona_error_summary")->accessibleName(), "settings.persona.conflict");
  EXPECT_EQ(nameField(), "Mine");
  EXPECT_TRUE(page_->isDirty());
}

// Another device stores a persona while the user edits: the page says so at once, a save sends
// nothing over it, and after the reload the conflict offers, the edits are saved against the
// revision that reload brought.
TEST_F(PersonaPageTest, ANewerPersonaArrivingUnderEditsIsAConflictNotAnOverwrite) {
  signIn(kScope, 4, "Nova");
  const auto summary = [&] { return find<QWidget>("persona_error_summary"); };
  typeName("Mine");
  EXPECT_FALSE(summary()->isVisible());
  // The form was filled from revision 4 and holds an edit, so revision 5 cannot be copied in and
  // makes the form out of date.
  gateway_->watch.add(testing::personaSnapshot(kScope, 5, "Vega"));
  settle();
  ASSERT_TRUE(summary()->isVisible());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.conflict");
  EXPECT_EQ(nameField(), "Mine");

  // The refusal is local: the page knows its edits rest on revision 4 while 5 is stored, so no
  // update reaches the gateway.
  find<QPushButton>("persona_save")->click();
  settle();
  EXPECT_TRUE(gateway_->updates.empty());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.conflict");
  EXPECT_TRUE(page_->isDirty());

  // A fresh, unanswered load makes the reload wait for the snapshot given below instead of reusing
  // the first answer.
  gateway_->loaded = {};
  find<QPushButton>("persona_reload")->click();
  settle();
  // Revision 6 is newer than both the loaded 4 and the watched 5, so the revision sent afterwards
  // shows which one the edits were moved onto.
  gateway_->loaded.complete(testing::personaSnapshot(kScope, 6, "Lyra"));
  settle();
  ASSERT_EQ(page_->bodyState(), "form");
  EXPECT_EQ(nameField(), "Mine");
  EXPECT_FALSE(summary()->isVisible());
  find<QPushButton>("persona_save")->click();
  settle();
  ASSERT_EQ(gateway_->updates.size(), 1u);
  EXPECT_EQ(gateway_->updates[0].expectedRevision, 6);
  EXPECT_EQ(gateway_->updates[0].draft.assistantName, "Mine");
}

// Another device stores a persona while the user edits another field (or the same one): the page
// says so and a save sends nothing over it; after 重新加载 the form holds the user's edit beside what
// the other device changed, and 保存 sends that on the newest revision.
TEST_F(PersonaPageTest, AReloadKeepsTheOtherPlacesValuesBesideTheUsersEdits) {
  // Each row types into one field and lists the draft expected after the merge. With the address
  // edited, the name and preset come from the other device; with the name edited on both sides,
  // the user's Mine wins over the other name and the preset still comes from elsewhere.
  const struct {
    const char* name;
    const char* field;
    QString typed;
    PersonaDraft sent;
  } cases[] = {
      {"the user edits the address", "persona_user_address", "老师", {"老师", "外部名字", PersonaPreset::warm, ""}},
      {"the user edits the name", "persona_assistant_name", "Mine", {"", "Mine", PersonaPreset::warm, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gateway_->updates.clear();
    gateway_->saved = {};
    // The field's name doubles as the profile id, so each round has a persona state of its own and
    // carries nothing over from the round before.
    signIn(ProfileIdentityScope{QString::fromLatin1(c.field), 1}, 4, "Corvane");
    const ProfileIdentityScope scope{QString::fromLatin1(c.field), 1};
    const auto summary = [&] { return find<QWidget>("persona_error_summary"); };
    // Finds the help line by its text among the summary's labels. A label that is missing and one
    // that is hidden both give false.
    const auto help = [&] {
      for (auto* label : summary()->findChildren<QLabel*>()) {
        if (label->text() == "settings.persona.conflict.help") return label->isVisible();
      }
      return false;
    };
    auto* edit = find<QLineEdit>(c.field);
    edit->setText(c.typed);
    emit edit->textEdited(c.typed);
    settle();
    // Revision 5 differs from the loaded persona in name and preset but not in address, so one row
    // edits a field the other device left alone and the other row edits one it changed.
    auto elsewhere = testing::personaSnapshot(scope, 5, "外部名字");
    elsewhere.draft.preset = PersonaPreset::warm;
    gateway_->watch.add(elsewhere);
    settle();
    ASSERT_TRUE(summary()->isVisible());
    EXPECT_EQ(summary()->accessibleName(), "settings.persona.conflict");
    EXPECT_TRUE(help());
    find<QPushButton>("persona_save")->click();
    settle();
    EXPECT_TRUE(gateway_->updates.empty()) << "nothing is sent over the other device's persona";

    gateway_->loaded = {};
    find<QPushButton>("persona_reload")->click();
    settle();
    // The reload returns the very revision the watch already delivered, so the merge must happen
    // because the user asked for it, even though no newer revision arrives.
    gateway_->loaded.complete(elsewhere);
    settle();
    ASSERT_EQ(page_->bodyState(), "form");
    EXPECT_EQ(find<QLineEdit>("persona_user_address")->text(), c.sent.preferredUserAddress);
    EXPECT_EQ(nameField(), c.sent.assistantName);
    EXPECT_EQ(page_->selectedPreset(), PersonaPreset::warm);
    EXPECT_FALSE(summary()->isVisible());
    find<QPushButton>("persona_save")->click();
    settle();
    ASSERT_EQ(gateway_->updates.size(), 1u);
    EXPECT_EQ(gateway_->updates[0].expectedRevision, 5);
    EXPECT_EQ(gateway_->updates[0].draft, c.sent);
    // Ends this round's save before the next round replaces the pending answer.
    gateway_->saved.complete(testing::personaSnapshot(scope, 6, c.sent.assistantName));
    settle();
  }
}

// A conflict, then the page is left and opened again while its persona is still held: the form shows
// the persona as known, without the edit, and the banner no longer says the edits stay in the form.
TEST_F(PersonaPageTest, APageOpenedAgainAfterAConflictSaysOnlyWhatItsFormKeeps) {
  signIn(kScope, 4, "Nova");
  typeName("Mine");
  find<QPushButton>("persona_save")->click();
  gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict, {})));
  settle();
  // Another view of the same persona keeps it while the page is gone.
  auto held = container_.listen(personaProvider(kScope), [](const PersonaState&) {});
  // Destroys the page and its unsaved edit, while the listener above keeps the persona state, with
  // its conflict, alive for the next page.
  delete page_;
  page_ = new PersonaPage(&window_);
  page_->resize(1000, 900);
  // A child added to a window that is already visible stays hidden until it is shown, and the
  // visibility checks below depend on it.
  page_->show();
  settle();
  ASSERT_EQ(page_->bodyState(), "form");
  EXPECT_EQ(nameField(), "Nova");
  EXPECT_FALSE(page_->isDirty());
  auto* summary = find<QWidget>("persona_error_summary");
  ASSERT_TRUE(summary->isVisible());
  EXPECT_EQ(summary->accessibleName(), "settings.persona.conflict");
  // The label may exist as long as it is hidden; a visible one would promise edits that the new
  // form does not hold.
  for (auto* label : summary->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text() == "settings.persona.conflict.help" && label->isVisible());
  }
}

// The window closed while a save is on its way: the close waits for the node agent's answer and
// says so; a stored persona then quits App, one the node agent refused keeps the window open.
TEST_F(PersonaPageTest, AWindowClosedDuringASaveWaitsForIt) {
  // Both rounds are the same up to the answer: a stored save lets the postponed close go through,
  // a refused one cancels it.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "stored");
    // A save still held from an earlier test or round would postpone the close by itself and hide
    // what this round checks.
    ASSERT_EQ(core::async::heldSaveCount(), 0);
    gateway_->updates.clear();
    gateway_->saved = {};
    signIn(ProfileIdentityScope{refused ? "p-refused" : "p-stored", 1}, 4, "Nova");
    const ProfileIdentityScope scope{refused ? "p-refused" : "p-stored", 1};
    core::persistence::PreferencesStore store;
    core::startup::WindowStateService service;
    int quits = 0;
    QStringList told;
    service.setTeller([&told](const QString& text) { told << text; });
    // Quitting is replaced by a counter, so the test can see whether and how often it was asked
    // for.
    service.init(&window_, store, core::startup::WindowStateService::CloseBehaviour::quit, [&quits] { ++quits; });
    typeName("Mine");
    find<QPushButton>("persona_save")->click();
    settle();
    ASSERT_EQ(gateway_->updates.size(), 1u);
    // Qt returns false when the close event is ignored, which is how the waiting shows here.
    EXPECT_FALSE(window_.close());
    settle();
    EXPECT_TRUE(service.closeKept());
    EXPECT_EQ(quits, 0);
    // Compares the whole list, so a message told twice before the answer would fail as well.
    EXPECT_EQ(told, QStringList{QStringLiteral("正在保存，保存结束后关闭")});
    if (refused) {
      gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::internal, {})));
    } else {
      gateway_->saved.complete(testing::personaSnapshot(scope, 5, "Mine"));
    }
    settle();
    EXPECT_EQ(quits, refused ? 0 : 1);
    EXPECT_EQ(gateway_->updates[0].draft.assistantName, "Mine");
    const auto state = container_.read(personaProvider(scope));
    ASSERT_TRUE(state.snapshot);
    // A refused save leaves the persona at revision 4 with Nova; a stored one moves it to the
    // returned revision 5 with Mine.
    EXPECT_EQ(state.snapshot->revision, refused ? 4 : 5);
    EXPECT_EQ(state.snapshot->draft.assistantName, refused ? "Nova" : "Mine");
    if (refused) EXPECT_EQ(told.last(), QStringLiteral("保存未完成，窗口没有关闭"));
    // The stored round may have closed the window, and the next round needs a visible one to
    // close.
    window_.show();
  }
}

// A preset chosen through the accessibility tree is chosen as a click chooses it.
TEST_F(PersonaPageTest, AScreenReadersToggleChoosesAPreset) {
  signIn(kScope, 4, "Nova");
  auto* warm = find<QRadioButton>("persona_preset_warm");
  auto* iface = QAccessible::queryAccessibleInterface(warm);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
  // The toggle action checks the button without a click, so a page that listened for clicks alone
  // would show the choice but not take it into the draft.
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  settle();
  EXPECT_TRUE(warm->isChecked());
  EXPECT_EQ(page_->selectedPreset(), PersonaPreset::warm);
  EXPECT_TRUE(page_->isDirty());
  find<QPushButton>("persona_save")->click();
  settle();
  ASSERT_EQ(gateway_->updates.size(), 1u);
  EXPECT_EQ(gateway_->updates[0].draft.preset, PersonaPreset::warm);
}

// A watch that ends or fails is said as such, not as a failed save; a save's failure still is one.
TEST_F(PersonaPageTest, AStoppedWatchIsSaidWithTheReloadAndNotAsAFailedSave) {
  signIn(kScope, 4, "Nova");
  const auto summary = [&] { return find<QWidget>("persona_error_summary"); };
  EXPECT_FALSE(summary()->isVisible());
  // Ends the watch without an error. The loaded persona stays in the form, and the summary names
  // the ended updates.
  gateway_->watch.close();
  settle();
  ASSERT_TRUE(summary()->isVisible());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.watch_ended");
  EXPECT_TRUE(find<QPushButton>("persona_reload")->isVisible());
  EXPECT_EQ(nameField(), "Nova");

  typeName("Mine");
  find<QPushButton>("persona_save")->click();
  // The save is still sent although the watch has ended, and its failure takes the place of the
  // watch's message in the summary.
  gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::internal, {})));
  settle();
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.save_failed");
}

// An error on the watch has a text of its own, different from the one for a watch that simply
// ended; in both cases the fields keep their values.
TEST_F(PersonaPageTest, AFailedWatchSaysTheUpdatesBrokeOff) {
  signIn(kScope, 4, "Nova");
  gateway_->watch.addError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::internal, {})));
  settle();
  ASSERT_TRUE(find<QWidget>("persona_error_summary")->isVisible());
  EXPECT_EQ(find<QWidget>("persona_error_summary")->accessibleName(), "settings.persona.watch_failed");
  EXPECT_EQ(nameField(), "Nova");
}

// Unsaved edits belong to the profile they were made in: the warm preset chosen for p1 must not
// carry over to p2, so the form returns to its defaults before the new load is answered.
TEST_F(PersonaPageTest, SwitchingProfileEmptiesTheFormThenFillsItWithTheNewPersona) {
  signIn(kScope, 4, "Nova");
  find<QRadioButton>("persona_preset_warm")->click();
  EXPECT_EQ(page_->selectedPreset(), PersonaPreset::warm);
  const ProfileIdentityScope other{"p2", 1};
  // Left open so that the emptied form can be examined between the two profiles.
  gateway_->loaded = {};
  container_.read(testScopeProvider.notifier()).setState(other);
  settle();
  EXPECT_EQ(page_->bodyState(), "loading");
  EXPECT_EQ(nameField(), QString());
  EXPECT_EQ(page_->selectedPreset(), PersonaPreset::professional);
  gateway_->loaded.complete(testing::personaSnapshot(other, 2, "Orion"));
  settle();
  EXPECT_EQ(nameField(), "Orion");
}

// The scope as the app derives it from the account status: a re-read of the same account (a
// certificate sync, a sign-in refresh) keeps the page and its unsaved edits.
TEST(PersonaPageReload, UnsavedEditsSurviveARereadOfTheAccountStatus) {
  // The three profile fields set on this status yield the scope p1 at generation 3, and the
  // snapshot completed below has to carry the same pair.
  auto auth = std::make_shared<features::auth::testing::FakeAuthGateway>();
  auth->status = features::auth::AuthStatus{.loggedIn = true, .email = "ann@example.com"};
  auth->status.activeProfileId = QStringLiteral("p1");
  auth->status.profileRuntimeState = features::auth::ProfileRuntimeState::ready;
  auth->status.profileGeneration = 3;
  auto gateway = std::make_shared<testing::FakeProfileIdentityGateway>();
  core::state::ProviderContainer container(
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(auth)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<ProfileIdentityGateway>(gateway)),
       profileSpaceGatewayProvider.overrideWithValue(std::shared_ptr<ProfileSpaceGateway>(gateway)),
       core::services::workspaceListProvider.overrideWithValue(
           QList<core::services::WorkspaceItem>{{.spaceId = "space-team", .label = "Team"}}),
       signedInProfileIdentityScope()});
  QWidget window;
  core::state::attachScope(window, container);
  // The window owns the page and is declared after the container, so both are gone before the
  // container is.
  auto* page = new PersonaPage(&window);
  window.resize(1000, 900);
  window.show();
  testing::settle();
  gateway->loaded.complete(testing::personaSnapshot(ProfileIdentityScope{"p1", 3}, 4, "Nova"));
  testing::settle();
  auto* name = page->findChild<QLineEdit*>(QStringLiteral("persona_assistant_name"));
  ASSERT_EQ(name->text(), "Nova");
  name->setText(QStringLiteral("Mine"));
  emit name->textEdited(name->text());
  testing::settle();
  ASSERT_TRUE(page->isDirty());

  // Holding the answer keeps the re-read in flight across a settle. The page thus passes through
  // the stage where the status is being fetched again as well as the arrival of an equal status,
  // and neither may be taken for a change of profile that empties the form.
  auth->hold("status");
  container.invalidate(features::auth::authStatusProvider);
  testing::settle();
  auth->release("status");
  testing::settle();
  EXPECT_EQ(page->bodyState(), "form");
  EXPECT_EQ(name->text(), "Mine");
  EXPECT_TRUE(page->isDirty());
}

}  // namespace
}  // namespace features::identity
