#include "features/profile/presentation/persona_page.h"
#include "features/profile/presentation/identity_page_test_support.h"

#include "core/i18n/i18n_providers.h"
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

namespace features::identity {
namespace {

using core::services::ProfileIdentityScope;

const ProfileIdentityScope kScope{"p1", 3};

using testing::testScopeProvider;

class PersonaPageTest : public ::testing::Test {
 protected:
  PersonaPageTest() {
    auth_->status = features::auth::AuthStatus{.loggedIn = true, .email = "ann@example.com", .displayName = " "};
    notices_ = testing::collectNotices(container_, notices);
    core::state::attachScope(window_, container_);
    window_.resize(1000, 900);
    page_ = new PersonaPage(&window_);
    page_->resize(1000, 900);
    window_.show();
    settle();
  }
  void settle() { testing::settle(); }
  void signIn(const ProfileIdentityScope& scope, qint64 revision, const QString& name) {
    gateway_->loaded = {};
    container_.read(testScopeProvider.notifier()).setState(scope);
    settle();
    gateway_->loaded.complete(testing::personaSnapshot(scope, revision, name));
    settle();
  }
  template <class W>
  W* find(const char* name) {
    return page_->findChild<W*>(QString::fromLatin1(name));
  }
  QString nameField() { return find<QLineEdit>("persona_assistant_name")->text(); }
  void typeName(const QString& text) {
    auto* edit = find<QLineEdit>("persona_assistant_name");
    edit->setText(text);
    emit edit->textEdited(text);
    settle();
  }

  std::shared_ptr<features::auth::testing::FakeAuthGateway> auth_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  std::shared_ptr<testing::FakeProfileIdentityGateway> gateway_ = std::make_shared<testing::FakeProfileIdentityGateway>();
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(auth_)),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       profileIdentityGatewayProvider.overrideWithValue(std::shared_ptr<ProfileIdentityGateway>(gateway_)),
       profileSpaceGatewayProvider.overrideWithValue(std::shared_ptr<ProfileSpaceGateway>(gateway_)),
       core::services::workspaceListProvider.overrideWithValue(QList<core::services::WorkspaceItem>{
           {.spaceId = "space-team", .label = "Team"}, {.spaceId = "public", .label = "Public"}}),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}};
  std::vector<QString> notices;
  core::state::ProviderSubscription notices_;
  QWidget window_;
  PersonaPage* page_ = nullptr;
};

TEST_F(PersonaPageTest, SignedOutWaitsThenTheFormFollowsTheAgentOnlyWhileClean) {
  EXPECT_EQ(page_->bodyState(), "loading");
  signIn(kScope, 4, "Nova");
  ASSERT_EQ(page_->bodyState(), "form");
  EXPECT_EQ(nameField(), "Nova");
  EXPECT_EQ(find<QLabel>("persona_scope_account")->text(), "settings.persona.scope.account: ann@example.com");
  EXPECT_EQ(find<QLabel>("persona_scope_space")->text(), "settings.persona.scope.space: Team");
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
  EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("persona_assistant_name"));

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
  gateway_->watch.add(testing::personaSnapshot(kScope, 5, "Vega"));
  settle();
  ASSERT_TRUE(summary()->isVisible());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.conflict");
  EXPECT_EQ(nameField(), "Mine");

  find<QPushButton>("persona_save")->click();
  settle();
  EXPECT_TRUE(gateway_->updates.empty());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.conflict");
  EXPECT_TRUE(page_->isDirty());

  gateway_->loaded = {};
  find<QPushButton>("persona_reload")->click();
  settle();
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

// A preset chosen through the accessibility tree is chosen as a click chooses it.
TEST_F(PersonaPageTest, AScreenReadersToggleChoosesAPreset) {
  signIn(kScope, 4, "Nova");
  auto* warm = find<QRadioButton>("persona_preset_warm");
  auto* iface = QAccessible::queryAccessibleInterface(warm);
  ASSERT_NE(iface, nullptr);
  ASSERT_NE(iface->actionInterface(), nullptr);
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
  gateway_->watch.close();
  settle();
  ASSERT_TRUE(summary()->isVisible());
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.watch_ended");
  EXPECT_TRUE(find<QPushButton>("persona_reload")->isVisible());
  EXPECT_EQ(nameField(), "Nova");

  typeName("Mine");
  find<QPushButton>("persona_save")->click();
  gateway_->saved.completeError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::internal, {})));
  settle();
  EXPECT_EQ(summary()->accessibleName(), "settings.persona.save_failed");
}

TEST_F(PersonaPageTest, AFailedWatchSaysTheUpdatesBrokeOff) {
  signIn(kScope, 4, "Nova");
  gateway_->watch.addError(std::make_exception_ptr(IdentityFailure(IdentityFailureReason::internal, {})));
  settle();
  ASSERT_TRUE(find<QWidget>("persona_error_summary")->isVisible());
  EXPECT_EQ(find<QWidget>("persona_error_summary")->accessibleName(), "settings.persona.watch_failed");
  EXPECT_EQ(nameField(), "Nova");
}

TEST_F(PersonaPageTest, SwitchingProfileEmptiesTheFormThenFillsItWithTheNewPersona) {
  signIn(kScope, 4, "Nova");
  find<QRadioButton>("persona_preset_warm")->click();
  EXPECT_EQ(page_->selectedPreset(), PersonaPreset::warm);
  const ProfileIdentityScope other{"p2", 1};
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
