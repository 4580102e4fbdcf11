/*
 * Drives the self-profile page through a real widget tree, with both gateways replaced by scripted
 * ones that record every draft sent to them. Each test sets the scope through `testScopeProvider`,
 * lets pending work run with `settle()`, edits widgets found by object name, and then checks the
 * drafts sent, the notices shown and what the fields hold. Saves can be left pending and answered
 * by hand, which lets a test act between the press and the answer. The tests cover filling the
 * form, refused input, a conflict, edits made during a save, and closing the window during a save.
 */
#include "features/profile/presentation/self_profile_page.h"
#include "features/profile/presentation/identity_page_test_support.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/held_saves.h"
#include "core/persistence/preferences_store.h"
#include "core/startup/window_state_service.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/widgets/app_text_field.h"
#include "features/account/identity/domain/identity_failure.h"
#include "features/account/identity/domain/self_profile_controller.h"
#include "features/knowledge/search/domain/search_behavior.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <stdexcept>

namespace features::identity {
namespace {

using core::services::ProfileIdentityScope;
using features::search::SearchBehaviorDraft;
using features::search::SearchBehaviorSnapshot;

// `get` echoes the scope it was asked for, while the answers that tests complete by hand name this
// one, so both kinds of snapshot belong to the scope the page is showing.
const ProfileIdentityScope kScope{"p1", 3};

using testing::testScopeProvider;

// Profile saves stay pending here until the test completes `saved`, with a snapshot or with an
// error; loads answer at once with `stored` at revision 3.
class ScriptedProfiles final : public UserSelfProfileGateway {
 public:
  QCoro::Task<UserSelfProfileSnapshot> get(ProfileIdentityScope scope) override {
    co_return UserSelfProfileSnapshot{scope, stored, 3};
  }
  QCoro::Task<UserSelfProfileSnapshot> update(UserSelfProfileDraft draft, qint64, QString, ProfileIdentityScope) override {
    // Recorded before the coroutine suspends, so a test can check what was sent while the save is
    // still unanswered.
    sent.push_back(draft);
    co_return co_await saved.future();
  }
  UserSelfProfileDraft stored{.commonName = "Ann", .languagePolicy = SelfLanguagePolicy::explicitLanguage,
                              .explicitLanguage = "zh-CN"};
  std::vector<UserSelfProfileDraft> sent;
  core::async::Completer<UserSelfProfileSnapshot> saved;
};

// Search saves answer at once with the draft they were given, at revision 3. With `hold` set they
// wait for `answer` instead, so a test can return other values than were sent.
class ScriptedSearch final : public features::search::SearchBehaviorGateway {
 public:
  QCoro::Task<SearchBehaviorSnapshot> get(ProfileIdentityScope scope) override {
    // 45 days is a value the retention box does not offer, which lets the tests see whether a
    // stored number survives without a matching entry.
    co_return SearchBehaviorSnapshot{scope, {true, true, 45}, 2};
  }
  QCoro::Task<SearchBehaviorSnapshot> update(SearchBehaviorDraft draft, qint64, QString,
                                             ProfileIdentityScope scope) override {
    sent.push_back(draft);
    if (hold) co_return co_await answer.future();
    co_return SearchBehaviorSnapshot{scope, draft, 3};
  }
  QCoro::Task<qint64> clear(QString, ProfileIdentityScope) override { co_return 0; }
  std::vector<SearchBehaviorDraft> sent;
  bool hold = false;
  core::async::Completer<SearchBehaviorSnapshot> answer;
};

class SelfProfilePageTest : public ::testing::Test {
 protected:
  SelfProfilePageTest() {
    notices_ = testing::collectNotices(container_, notices);
    core::state::attachScope(window_, container_);
    page_ = new SelfProfilePage(&window_);
    window_.resize(900, 1200);
    page_->resize(900, 1200);
    window_.show();
    settle();
  }
  // A save the test left unanswered ends here, so that no save stays held for the tests after it.
  ~SelfProfilePageTest() override {
    if (!profiles_->saved.isCompleted()) profiles_->saved.completeError(std::make_exception_ptr(std::runtime_error("ended")));
    // The destructor body runs while the window and the container still exist, so the page can
    // finish handling the failed save before either goes away.
    settle();
  }
  void settle() { testing::settle(); }
  template <class W>
  W* find(const char* name) {
    return page_->findChild<W*>(QString::fromLatin1(name));
  }

  std::shared_ptr<ScriptedProfiles> profiles_ = std::make_shared<ScriptedProfiles>();
  std::shared_ptr<ScriptedSearch> search_ = std::make_shared<ScriptedSearch>();
  // With no translation table, notices carry their text keys, which is why the tests compare them
  // with strings such as "settings.self.invalid". The scope comes from `testScopeProvider`, so
  // setting that provider signs the page in.
  core::state::ProviderContainer container_{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
       userSelfProfileGatewayProvider.overrideWithValue(std::shared_ptr<UserSelfProfileGateway>(profiles_)),
       features::search::searchBehaviorGatewayProvider.overrideWithValue(
           std::shared_ptr<features::search::SearchBehaviorGateway>(search_)),
       core::services::profileIdentityScopeProvider.overrideWith(
           [](core::state::Ref& ref) { return ref.watch(testScopeProvider); })}};
  std::vector<QString> notices;
  core::state::ProviderSubscription notices_;
  // Declared after the container, so it is destroyed first and takes the page with it while the
  // providers the page uses are still alive.
  QWidget window_;
  SelfProfilePage* page_ = nullptr;
};

TEST_F(SelfProfilePageTest, TheFormFillsFromBothSectionsAndItsChoicesFollowTheRules) {
  EXPECT_EQ(page_->bodyState(), "signed_out");
  container_.read(testScopeProvider.notifier()).setState(kScope);
  settle();
  ASSERT_EQ(page_->bodyState(), "form");
  EXPECT_EQ(find<QLineEdit>("self_profile_name")->text(), "Ann");
  EXPECT_EQ(find<QLineEdit>("self_profile_explicit_language")->text(), "zh-CN");
  // 45 days is not offered: shown as the stored number until another is picked.
  EXPECT_EQ(find<QComboBox>("search_retention")->currentIndex(), -1);

  auto* language = find<QComboBox>("self_profile_language");
  language->setCurrentIndex(0);
  // `setCurrentIndex` does not emit `activated`, which Qt reserves for a choice made by the user,
  // so the test emits it by hand.
  emit language->activated(0);
  EXPECT_EQ(find<QLineEdit>("self_profile_explicit_language")->text(), QString());
  EXPECT_EQ(page_->profileDraft().languagePolicy, SelfLanguagePolicy::automatic);

  find<QCheckBox>("search_collection")->setChecked(false);
  EXPECT_FALSE(find<QCheckBox>("search_personalization")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("search_personalization")->isEnabled());
  find<QPushButton>("search_behavior_save")->click();
  settle();
  ASSERT_EQ(search_->sent.size(), 1u);
  // The retention box has no current entry, yet the save still carries 45: the stored number is
  // sent rather than a default or the box's empty data.
  EXPECT_EQ(search_->sent[0], (SearchBehaviorDraft{false, false, 45}));
  EXPECT_EQ(notices.back(), "settings.self.search_saved");
}

TEST_F(SelfProfilePageTest, InvalidInputSendsNothingAndAConflictKeepsTheEdits) {
  container_.read(testScopeProvider.notifier()).setState(kScope);
  settle();
  auto* languageField = find<QLineEdit>("self_profile_explicit_language");
  // 33 letters are refused before the gateway is reached, so `sent` stays empty.
  languageField->setText(QString(33, 'a'));
  find<QPushButton>("self_profile_save")->click();
  settle();
  EXPECT_EQ(notices.back(), "settings.self.invalid");
  // Refused on this machine: no service's id, and a step that fits an entry to correct.
  const auto refused = *container_.read(core::feedback::appFeedbackProvider);
  EXPECT_FALSE(refused.diagnosticId);
  ASSERT_TRUE(refused.errorGuidance);
  EXPECT_EQ(refused.errorGuidance->dataState, core::feedback::AppFeedbackDataState::unchanged);
  EXPECT_EQ(refused.errorGuidance->localNextStep, core::feedback::LocalNextStep::correctInput);
  EXPECT_TRUE(profiles_->sent.empty());

  languageField->setText("en-US");
  find<QLineEdit>("self_profile_name")->setText("Anna");
  find<QPushButton>("self_profile_save")->click();
  settle();
  ASSERT_EQ(profiles_->sent.size(), 1u);
  // The stored name is still "Ann"; the field must go on showing "Anna", so that a refused save
  // costs the user no typing.
  profiles_->saved.completeError(
      std::make_exception_ptr(IdentityFailure(IdentityFailureReason::revisionConflict, QString())));
  settle();
  EXPECT_EQ(notices.back(), "settings.self.save_failed");
  EXPECT_EQ(find<QLineEdit>("self_profile_name")->text(), "Anna");
}

// What the user changes while a section's save is on its way stays as the user left it when the
// answer comes; what the user left alone shows as the node agent stored it.
TEST_F(SelfProfilePageTest, ASaveAnswerKeepsWhatTheUserChangedAfterPressingSave) {
  container_.read(testScopeProvider.notifier()).setState(kScope);
  settle();
  auto* collection = find<QCheckBox>("search_collection");
  auto* personalization = find<QCheckBox>("search_personalization");
  ASSERT_TRUE(collection->isChecked());
  search_->hold = true;
  // Loaded as ticked, so one click clears it, and the save sends {true, false, 45}.
  personalization->click();
  find<QPushButton>("search_behavior_save")->click();
  settle();
  ASSERT_EQ(search_->sent.size(), 1u);
  EXPECT_EQ(search_->sent[0], (SearchBehaviorDraft{true, false, 45}));
  collection->click();  // unticked while the save is on its way
  // The answer differs from the request only in retention, 30 instead of 45. Retention was not
  // touched after the press, so it takes 30; collection was sent as true and cleared since, so the
  // answer's true must not tick it again.
  search_->answer.complete(SearchBehaviorSnapshot{kScope, {true, false, 30}, 3});
  settle();
  EXPECT_FALSE(collection->isChecked());
  EXPECT_FALSE(personalization->isChecked());
  EXPECT_EQ(find<QComboBox>("search_retention")->currentData().toInt(), 30);  // left alone: as stored
  // The second save shows that the merged form is what goes out next: the user's cleared
  // collection together with the stored 30 days. `sent` is filled before the gateway waits, so the
  // check does not depend on the answer.
  find<QPushButton>("search_behavior_save")->click();
  settle();
  ASSERT_EQ(search_->sent.size(), 2u);
  EXPECT_EQ(search_->sent[1], (SearchBehaviorDraft{false, false, 30}));

  auto* name = find<QLineEdit>("self_profile_name");
  auto* description = find<QPlainTextEdit>("self_profile_description");
  name->setText("  Anna ");
  find<QPushButton>("self_profile_save")->click();
  settle();
  ASSERT_EQ(profiles_->sent.size(), 1u);
  description->setPlainText("Typed during the save");
  // The answer carries the trimmed name and the old description. The padded name was not edited
  // after the press, so the field takes "Anna"; the description was, so the typed text stays.
  auto answered = profiles_->stored;
  answered.commonName = "Anna";
  profiles_->saved.complete(UserSelfProfileSnapshot{kScope, answered, 4});
  settle();
  EXPECT_EQ(name->text(), "Anna");
  EXPECT_EQ(description->toPlainText(), "Typed during the save");
}

// The window closed while 关于我 is saved: the close waits for the node agent's answer and says so;
// App quits once the profile is stored, and the page shows what was stored.
TEST_F(SelfProfilePageTest, AWindowClosedDuringASaveWaitsForIt) {
  // The count is shared beyond this fixture: a save left held by an earlier test would also delay
  // the close below, and `quits` would not reach 1.
  ASSERT_EQ(core::async::heldSaveCount(), 0);
  container_.read(testScopeProvider.notifier()).setState(kScope);
  settle();
  core::persistence::PreferencesStore store;
  core::startup::WindowStateService service;
  int quits = 0;
  QStringList told;
  service.setTeller([&told](const QString& text) { told << text; });
  service.init(&window_, store, core::startup::WindowStateService::CloseBehaviour::quit, [&quits] { ++quits; });
  find<QLineEdit>("self_profile_name")->setText("Anna");
  find<QPushButton>("self_profile_save")->click();
  settle();
  ASSERT_EQ(profiles_->sent.size(), 1u);
  // `QWidget::close` returns false when the close event is ignored, so the window is still open at
  // this point.
  EXPECT_FALSE(window_.close());
  settle();
  EXPECT_TRUE(service.closeKept());
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(told, QStringList{QStringLiteral("正在保存，保存结束后关闭")});
  auto answered = profiles_->stored;
  answered.commonName = "Anna";
  // No second close is requested: the answer alone must let the kept close go through and call the
  // quit callback once.
  profiles_->saved.complete(UserSelfProfileSnapshot{kScope, answered, 4});
  settle();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(profiles_->sent[0].commonName, "Anna");
  const auto state = container_.read(userSelfProfileProvider(kScope));
  ASSERT_TRUE(state.snapshot);
  EXPECT_EQ(state.snapshot->draft.commonName, "Anna");
}

}  // namespace
}  // namespace features::identity
