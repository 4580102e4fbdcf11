/*
 * Drives the voice guest pages, the guest editor, the enrolment dialog and the owner's capability
 * card as real widgets over fake gateways. Most tests share a fixture in which one FakeVoiceWorld
 * and one FakeSession are injected through container overrides, and the window carries that
 * container to whatever is mounted in it. A test prepares the world, mounts a page, acts on it,
 * lets events settle and then compares widgets, notices and the calls the world recorded. To look
 * at a change in flight, a test puts a completer in the world's gate and has to complete it before
 * it waits for that change. The dialog tests add a fake clock, so time moves there only when a
 * test advances it.
 */
#include "features/profile/presentation/capability_permission_page.h"
#include "features/profile/presentation/guest_detail_page.h"
#include "features/profile/presentation/identity_page_test_support.h"
#include "features/profile/presentation/voice_enrollment_dialog.h"
#include "features/profile/presentation/voice_guest_settings_page.h"
#include "features/profile/presentation/voice_section_card.h"

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/state_error.h"
#include "core/widgets/elided_text.h"
#include "features/account/identity/testing/fake_voice_identity_gateways.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/capabilities/testing/fake_capability_gateways.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"
#include "features/profile/presentation/owner_capability_card.h"
#include "testing/dialog_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace features::identity {
namespace {

using testing::FakeVoiceWorld;
// The world, the pages and controller() all use this one value. The page state is looked up by
// scope, so another profile or generation would be a different state.
const core::services::ProfileIdentityScope kScope{.profileId = "p1", .generation = 3};

// The real scope provider is overridden to watch this one, which lets a test change or remove the
// profile while pages are running.
inline const core::state::StateProvider<std::optional<core::services::ProfileIdentityScope>> pageScopeProvider(
    [](core::state::Ref&) { return std::optional<core::services::ProfileIdentityScope>(kScope); });

// The realtime voice session as the dialog sees it, driven by the test.
class FakeSession final : public VoiceEnrollmentSession {
 public:
  // Ends without suspending, so one settle() takes a run from the start to listening.
  QCoro::Task<void> start() override {
    ++starts;
    co_return;
  }
  std::optional<Identity> identity() const override {
    return created ? std::optional<Identity>(Identity{"sess-1", "gen-1"}) : std::nullopt;
  }
  QCoro::Task<void> startInput(QString operationId) override {
    inputs.append(operationId);
    co_return;
  }
  // Keeps the reason, because it tells the two endings apart: null after a stored sample, an
  // exception after a failure.
  QCoro::Task<void> close(std::exception_ptr reason) override {
    closes.push_back(reason);
    co_return;
  }
  int finalTranscriptCount() const override { return static_cast<int>(finals.size()); }
  core::async::Subscription listen(
      std::function<void(std::exception_ptr, const QList<voice::VoiceFinalTranscript>&)> onChange) override {
    // Holds one listener; a second listen() replaces the first. The subscription captures this
    // object, which the fixture keeps alive through session_.
    listener = onChange;
    return core::async::Subscription([this] { listener = nullptr; });
  }
  // The defaults match identity(), so a plain say() is an acceptable sample. The transcript is
  // added before the listener is told, and it counts even when nobody listens.
  void say(const QString& sessionId = "sess-1", const QString& turn = "turn-1") {
    finals.append(voice::VoiceFinalTranscript{sessionId, "gen-1", turn, "hello"});
    if (listener) {
      listener(nullptr, finals);
    }
  }
  // The transcripts are passed on unchanged, so the error is the one new thing the listener sees.
  void fail() {
    if (listener) {
      listener(std::make_exception_ptr(std::runtime_error("mic lost")), finals);
    }
  }

  bool created = true;
  int starts = 0;
  QStringList inputs;
  std::vector<std::exception_ptr> closes;
  // Grows over the whole test and is never cleared, as a long-lived session would do; a run has to
  // tell new entries from those already there.
  QList<voice::VoiceFinalTranscript> finals;
  std::function<void(std::exception_ptr, const QList<voice::VoiceFinalTranscript>&)> listener;
};

// No knowledge bases at all, which makes the capability editor show its single unavailable
// knowledge row. The changing methods are there to fill the interface and return empty records.
class EmptyKnowledgeBases final : public knowledge_base::KnowledgeBaseGateway {
 public:
  QCoro::Task<QList<knowledge_base::KnowledgeBase>> listKnowledgeBases() override {
    co_return QList<knowledge_base::KnowledgeBase>{};
  }
  QCoro::Task<knowledge_base::KnowledgeBase> createKnowledgeBase(knowledge_base::KnowledgeBaseChanges) override {
    co_return knowledge_base::KnowledgeBase{};
  }
  QCoro::Task<knowledge_base::KnowledgeBase> updateKnowledgeBase(QString, knowledge_base::KnowledgeBaseChanges) override {
    co_return knowledge_base::KnowledgeBase{};
  }
  QCoro::Task<void> deleteKnowledgeBase(QString) override { co_return; }
};

// Starts from the world's own overrides and adds what lies outside it: the scope, the voice
// session, the knowledge bases and the plugin targets.
std::vector<core::state::Override> overridesFor(const std::shared_ptr<FakeVoiceWorld>& world,
                                                const std::shared_ptr<FakeSession>& session) {
  auto overrides = testing::voiceWorldOverrides(world);
  overrides.push_back(core::services::profileIdentityScopeProvider.overrideWith(
      [](core::state::Ref& ref) { return ref.watch(pageScopeProvider); }));
  overrides.push_back(voiceEnrollmentSessionProvider.overrideWithValue(
      VoiceEnrollmentSessionFactory([session](core::state::ProviderContainer&) -> std::shared_ptr<VoiceEnrollmentSession> {
        // The factory hands out the same session on each call, so the test's pointer sees the
        // starts and closes of all runs.
        return session;
      })));
  overrides.push_back(knowledge_base::knowledgeBaseGatewayProvider.overrideWithValue(
      std::shared_ptr<knowledge_base::KnowledgeBaseGateway>(std::make_shared<EmptyKnowledgeBases>())));
  overrides.push_back(capabilityPluginTargetsProvider.overrideWith(
      [](core::state::Ref&) -> QCoro::Task<QList<CapabilityTarget>> { co_return QList<CapabilityTarget>{}; }));
  return overrides;
}

// Member order matters. The container is built from world_ and session_, so they come first;
// window_ comes last and is therefore destroyed first, while the container its pages read from
// still exists.
class VoiceGuestPagesTest : public ::testing::Test {
 protected:
  VoiceGuestPagesTest()
      : world_(std::make_shared<FakeVoiceWorld>(kScope)),
        session_(std::make_shared<FakeSession>()),
        container_(overridesFor(world_, session_)) {
    // In place before a test mounts a page, so the first load already finds Ada.
    world_->addGuest("g1", "Ada");
    core::state::attachScope(window_, container_);
    window_.resize(1000, 800);
  }
  ~VoiceGuestPagesTest() override {
    // A dialog can be left open, for instance when an assertion ends a test early. It is closed
    // here and its events run while window and container still exist, since members go after this
    // body.
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->done(QDialog::Rejected);
      }
    }
    core::async::drainEvents();
  }
  template <class W>
  W* mount(W* page) {
    // A widget takes one layout only. A test that mounts a second page has to delete the first
    // layout, and the page with it, beforehand.
    auto* column = new QVBoxLayout(&window_);
    column->addWidget(page);
    window_.show();
    settle();
    return page;
  }
  void settle() { features::identity::testing::settle(); }
  QPushButton* button(const QString& name) { return window_.findChild<QPushButton*>(name); }
  VoiceIdentityPageController& controller() { return container_.read(voiceIdentityPageProvider(kScope).notifier()); }
  // The latest notice, or nothing if none was sent. Tests use the empty case to show that nothing
  // was announced.
  std::optional<core::feedback::AppFeedbackEvent> feedback() {
    return container_.read(core::feedback::appFeedbackProvider);
  }

  std::shared_ptr<FakeVoiceWorld> world_;
  std::shared_ptr<FakeSession> session_;
  core::state::ProviderContainer container_;
  QWidget window_;
};

TEST_F(VoiceGuestPagesTest, WithoutAProfileOnlyTheTitleAndAWaitingText) {
  // The profile is removed before the page is made, so the page never sees one and the world must
  // record no call at all.
  container_.read(pageScopeProvider.notifier()).setState(std::nullopt);
  auto* page = mount(new VoiceGuestSettingsPage());
  EXPECT_EQ(page->bodyState(), "profile_loading");
  EXPECT_FALSE(window_.findChild<QAbstractButton*>("voice_protection_retry")->isEnabled());
  EXPECT_EQ(world_->calls.size(), 0u);
}

TEST_F(VoiceGuestPagesTest, EnrolmentNeedsAnActiveModelForTheOwnerOnly) {
  world_->identity.model->installState = VoiceIdentityModelInstallState::notInstalled;
  // Two grants with different resources and decisions, none of them a knowledge base: the row's
  // name must still say "2", so neither ask nor the kind of resource leaves a grant out.
  world_->addGrant("g1", "f1", AgentResourceAccess::fileSystem(1, 1), AgentPermissionDecision::ask);
  world_->addGrant("g1", "f2", AgentResourceAccess::fileSystem(2, 1), AgentPermissionDecision::allow);
  QStringList pushed;
  auto* page = mount(new VoiceGuestSettingsPage({.push = [&](const QString& l) { pushed << l; }}));
  ASSERT_EQ(page->bodyState(), "cards");
  EXPECT_FALSE(button("voice_owner_enroll_template")->isEnabled());
  EXPECT_TRUE(button("voice_identity_model_download")->isEnabled());
  auto* row = button(core::debug::MCPDebugKeys::voiceGuestRow("g1"));
  ASSERT_NE(row, nullptr);
  // Every grant counts, whatever its resource.
  EXPECT_EQ(row->accessibleName(),
            core::i18n::tr(&window_, "settings.voice_guest.guest.semantics", std::nullopt,
                           {{"name", "Ada"},
                            {"status", core::i18n::tr(&window_, "settings.voice_guest.guest.active")},
                            {"templates", "0"},
                            {"knowledge", "2"}}));
  row->click();
  EXPECT_EQ(pushed, QStringList({guestDetailLocation("g1")}));

  // The page is fetched through the layout, so it has to be marked for deletion before the layout
  // goes. Deleting the layout alone would leave the page in the window.
  window_.layout()->itemAt(0)->widget()->deleteLater();
  delete window_.layout();
  settle();
  mount(new GuestDetailPage("g1"));
  auto* enroll = button(core::debug::MCPDebugKeys::voiceGuestEnroll("g1"));
  ASSERT_NE(enroll, nullptr);
  // The model is still not installed here; what disables the owner's button must not disable the
  // guest's.
  EXPECT_TRUE(enroll->isEnabled());
}

TEST_F(VoiceGuestPagesTest, ARevocationRefusedAsBusyKeepsTheDetailPageAndSaysSo) {
  int pops = 0;
  auto* page = mount(new GuestDetailPage("g1", {.pop = [&] { ++pops; }}));
  ASSERT_EQ(page->bodyState(), "cards");
  // With the gate closed, the creation of Bob stays in flight and the controller is busy when the
  // revocation is confirmed.
  world_->gate = std::make_shared<core::async::Completer<void>>();
  auto running = controller().createGuest("Bob", "");
  auto revoke = page->revoke();
  settle();
  // The button is first sought below window_, then in the other top-level widgets, so the test
  // doesn't depend on where the confirmation is parented.
  auto* confirm = window_.findChild<QWidget*>(core::debug::MCPDebugKeys::voiceGuestRevokeConfirm("g1"));
  if (confirm == nullptr) {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* found = top->findChild<QPushButton*>(core::debug::MCPDebugKeys::voiceGuestRevokeConfirm("g1"))) {
        confirm = found;
      }
    }
  }
  ASSERT_NE(confirm, nullptr);
  static_cast<QPushButton*>(confirm)->click();
  // Returns although the gate is still closed: a refused change doesn't queue behind the running
  // one. The missing "guest.revoke" call shows that it was refused before it reached the gateway.
  core::async::blockingWait(revoke);
  EXPECT_EQ(pops, 0);
  EXPECT_EQ(world_->count("guest.revoke"), 0);
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->message, core::i18n::tr(&window_, "settings.voice_guest.busy"));
  // Opened before the wait; the creation can't end while the gate holds it, and the wait would
  // never return.
  world_->gate->complete();
  core::async::blockingWait(running);
}

TEST_F(VoiceGuestPagesTest, TheGrantEditorIsDirtyOnlyWhileAChoiceDiffersAndASaveWritesIt) {
  world_->addGrant("g1", "m1", AgentResourceAccess::memory(1), AgentPermissionDecision::allow);
  auto* page = mount(new CapabilityPermissionPage("g1"));
  ASSERT_EQ(page->bodyState(), "editor");
  // The stored decision is allow, so ask makes the page dirty and allow, chosen again, makes it
  // unchanged. Dirty means a difference from the stored state, not that something was pressed.
  page->choose("memory:1", GrantChoice::ask);
  settle();
  EXPECT_TRUE(page->isDirty());
  EXPECT_FALSE(window_.findChild<QAbstractButton*>("voice_guest_capability_refresh")->isEnabled());
  page->choose("memory:1", GrantChoice::allow);  // back to the current choice
  settle();
  EXPECT_FALSE(page->isDirty());
  EXPECT_TRUE(window_.findChild<QAbstractButton*>("voice_guest_capability_refresh")->isEnabled());

  // none on a stored grant means taking it away: the save must send one revocation and no other
  // call with "Grant" in its name.
  page->choose("memory:1", GrantChoice::none);
  settle();
  core::async::blockingWait(page->save());
  EXPECT_EQ(world_->methods().filter("Grant"), QStringList({"guest.revokeGrant"}));
  EXPECT_EQ(feedback()->message, core::i18n::tr(&window_, "settings.voice_guest.capability.saved"));
  settle();
  EXPECT_FALSE(page->isDirty());
  // The knowledge entry without knowledge bases is one row that cannot be changed.
  EXPECT_EQ(page->entries().front().key, "unavailable:knowledge");
}

// An empty name takes the first visible dialog. Hidden ones are passed over, since a dismissed
// dialog may still exist for a while.
QDialog* openDialogNamed(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible() &&
                                                    (name.isEmpty() || dialog->objectName() == name)) {
      return dialog;
    }
  }
  return nullptr;
}

TEST_F(VoiceGuestPagesTest, DeletingTheOnlySampleSaysItIsTheLast) {
  const QString last = core::i18n::tr(&window_, "settings.voice_guest.template.delete.last");
  // One sample must bring the extra sentence, two must not. The page of the first round is used
  // again in the second, so its row also has to take over the new count.
  for (const int samples : {1, 2}) {
    world_->templates.clear();
    for (int i = 0; i < samples; ++i) {
      world_->addTemplate(QStringLiteral("t%1").arg(i), VoiceIdentitySubjectKind::owner);
    }
    controller().reload();
    auto* page = window_.findChild<VoiceGuestSettingsPage*>();
    if (page == nullptr) {
      page = mount(new VoiceGuestSettingsPage());
    }
    settle();
    window_.findChild<QAbstractButton*>("voice_template_delete_t0")->click();
    settle();
    auto* dialog = openDialogNamed({});
    ASSERT_NE(dialog, nullptr) << samples;
    auto* message = dialog->findChild<core::widgets::ElidedText*>("app_dialog_message");
    ASSERT_NE(message, nullptr);
    const bool saysLast = message->text().contains(last);
    EXPECT_EQ(saysLast, samples == 1) << samples;
    // Rejected in both rounds, which is why no "voice.delete" call may exist after the loop.
    dialog->done(QDialog::Rejected);
    settle();
  }
  EXPECT_EQ(world_->count("voice.delete"), 0);

  // A confirmed deletion is announced although the list that asked is rebuilt by the reload.
  window_.findChild<QAbstractButton*>("voice_template_delete_t0")->click();
  settle();
  auto* dialog = openDialogNamed({});
  ASSERT_NE(dialog, nullptr);
  const QString action = core::i18n::tr(&window_, "settings.voice_guest.template.delete.action");
  // The confirm button is found by its translated label. Two samples are left from the last round,
  // so the deletion is an ordinary one.
  for (auto* b : dialog->findChildren<QPushButton*>()) {
    if (b->text() == action) {
      b->click();
      break;
    }
  }
  settle();
  EXPECT_EQ(world_->count("voice.delete"), 1);
  ASSERT_TRUE(feedback());
  EXPECT_EQ(feedback()->message, core::i18n::tr(&window_, "settings.voice_guest.template.deleted"));
}

TEST_F(VoiceGuestPagesTest, AGuestNameOfBlanksSavesNothing) {
  auto* page = mount(new VoiceGuestSettingsPage());
  auto edit = editGuest(page, kScope, std::nullopt);
  settle();
  auto* dialog = openDialogNamed("voice_guest_editor");
  ASSERT_NE(dialog, nullptr);
  auto* save = dialog->findChild<QPushButton*>("voice_guest_editor_save");
  EXPECT_FALSE(save->isEnabled());  // consent first
  dialog->findChild<QCheckBox*>("voice_guest_consent")->setChecked(true);
  EXPECT_TRUE(save->isEnabled());
  // The name's line edit sits inside AppTextField, so it is reached by type. The remark is a
  // QPlainTextEdit and isn't touched.
  for (auto* field : dialog->findChildren<QLineEdit*>()) {
    field->setText("   ");
  }
  save->click();
  // The blank name closes the editor, and that lets editGuest end. No call and no notice may
  // follow.
  core::async::blockingWait(edit);
  EXPECT_EQ(world_->count("guest.create"), 0);
  EXPECT_FALSE(feedback());
}

// The guest editor, new or existing, held in its save: Escape, a click outside, the window's close
// and a reject leave it; then its page or its whole window closes and the answer comes, kept or
// refused. Nothing resumes into what went; an editor still shown keeps what was typed on a refusal.
TEST_F(VoiceGuestPagesTest, TheGuestEditorHoldsThroughItsSaveAndTakesTheAnswerAfterItsOwnerWent) {
  // Eight rounds: new or existing guest, page or window closed, kept or refused.
  for (const bool creating : {true, false}) {
    for (const bool windowClosed : {false, true}) {
      for (const bool refused : {false, true}) {
        SCOPED_TRACE(::testing::Message() << (creating ? "new guest" : "existing guest")
                                          << (windowClosed ? ", window closed" : ", page closed")
                                          << (refused ? ", refused" : ", kept"));
        const QString method = creating ? QStringLiteral("guest.create") : QStringLiteral("guest.update");
        // The world lives through all rounds and its calls add up, so each round compares with its
        // own starting count.
        const int before = world_->count(method);
        auto* window = new QWidget;
        window->resize(1000, 800);
        core::state::attachScope(*window, container_);
        // Watched, because the owner may be deleted during the round.
        QPointer<QWidget> page = new VoiceGuestSettingsPage();
        (new QVBoxLayout(window))->addWidget(page);
        window->show();
        settle();
        std::optional<ProfileGuest> guest;
        if (!creating) guest = container_.read(voiceIdentityPageProvider(kScope)).guests.value(0);
        auto edit = editGuest(page, kScope, guest);
        settle();
        QPointer<QDialog> dialog = openDialogNamed("voice_guest_editor");
        ASSERT_TRUE(dialog);
        // An existing guest's editor has no consent box; its save button is enabled from the
        // start.
        if (auto* consent = dialog->findChild<QCheckBox*>("voice_guest_consent")) consent->setChecked(true);
        dialog->findChild<QLineEdit*>()->setText("Bea");
        // Set after the page has loaded, so that it holds the save and not the loading.
        world_->gate = std::make_shared<core::async::Completer<void>>();
        if (refused) world_->failing[method] = std::make_exception_ptr(std::runtime_error("refused"));
        dialog->findChild<QPushButton*>("voice_guest_editor_save")->click();
        settle();
        // The call has arrived but has no answer yet: this is the state in which the dismissals
        // are tried.
        EXPECT_EQ(world_->count(method), before + 1);
        EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
        ASSERT_TRUE(dialog);

        deskui_testing::closeOwner(windowClosed, window, page);
        settle();
        world_->gate->complete();
        settle();
        // Removed after the answer has been taken in, or the next round's loading would meet the
        // old gate; the same goes for the failure below.
        world_->gate.reset();
        world_->failing.remove(method);
        // The editor may have gone with its owner. If it is still there after a refusal it has to
        // be open with "Bea" in it, and it is then dismissed by hand so that the edit can end.
        if (dialog && refused) {
          EXPECT_TRUE(dialog->isVisible()) << "a refused save keeps the editor";
          EXPECT_EQ(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("Bea"));
          dialog->reject();
          settle();
        }
        EXPECT_FALSE(dialog && dialog->isVisible());
        // The coroutine must have ended in all eight rounds, even where its page went while it
        // waited.
        EXPECT_TRUE(edit.isReady());
        delete window;
        settle();
      }
    }
  }
}

TEST_F(VoiceGuestPagesTest, ADownloadOfUnknownSizeShowsNoProgressBar) {
  world_->identity.model->installState = VoiceIdentityModelInstallState::notInstalled;
  auto* page = mount(new VoiceGuestSettingsPage());
  // The task stays open until the download stream closes, so progress can be fed in between.
  auto download = page->downloadModel();
  struct Step {
    quint64 done;
    quint64 total;
    bool bar;
  };
  // Progress events set the value of one bar, shown once the size is known; the card stays.
  QPointer<QWidget> card = window_.findChild<QWidget*>("voice_model_card");
  QPointer<QProgressBar> shownBar;
  // A total of 0 means the size is unknown, so no bar may show. With a total of 10, the steps 5
  // and 8 must give the values 500 and 800.
  for (const auto& step : {Step{0, 0, false}, Step{5, 10, true}, Step{8, 10, true}}) {
    world_->downloads->add(VoiceIdentityModelDownloadProgress{.requestId = "r", .modelId = "speaker-v1",
                                                              .stage = VoiceIdentityModelDownloadStage::downloading,
                                                              .downloadedBytes = step.done, .totalBytes = step.total});
    settle();
    auto* bar = window_.findChild<QProgressBar*>("voice_model_progress");
    EXPECT_EQ(bar != nullptr && bar->isVisibleTo(page), step.bar) << step.done << "/" << step.total;
    if (step.bar) {
      ASSERT_NE(bar, nullptr);
      // The second known step must set the value on the bar of the first, not on a new one.
      if (shownBar) EXPECT_EQ(bar, shownBar.data());
      shownBar = bar;
      EXPECT_EQ(bar->value(), static_cast<int>(step.done * 100));
    }
  }
  EXPECT_TRUE(card);
  EXPECT_EQ(window_.findChild<QWidget*>("voice_model_card"), card.data());
  // The stream ends without an event that reports completion, and the page has to treat that as a
  // failed download.
  world_->downloads->close();
  core::async::blockingWait(download);
  EXPECT_EQ(feedback()->message, core::i18n::tr(&window_, "settings.voice_guest.model.failed"));
}

// Progress events while the user is down the page on a guest's row: the row keeps the focus and
// the page its scroll position.
TEST_F(VoiceGuestPagesTest, ProgressLeavesTheFocusAndTheScrollWhereTheyWere) {
  world_->identity.model->installState = VoiceIdentityModelInstallState::notInstalled;
  // Low enough that the page has to scroll. The assertion on position below makes sure of it; at 0
  // a page that jumped to the top would go unnoticed.
  window_.resize(700, 320);
  auto* page = mount(new VoiceGuestSettingsPage());
  QPointer<QPushButton> row = button(core::debug::MCPDebugKeys::voiceGuestRow("g1"));
  ASSERT_TRUE(row);
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(row);
  row->setFocus();
  settle();
  const int position = scroll->verticalScrollBar()->value();
  ASSERT_GT(position, 0);
  auto download = page->downloadModel();
  // Two events, as the first may build the progress bar and the second only update it; neither may
  // move the page or take the focus.
  for (const quint64 done : {2, 6}) {
    world_->downloads->add(VoiceIdentityModelDownloadProgress{.requestId = "r", .modelId = "speaker-v1",
                                                              .stage = VoiceIdentityModelDownloadStage::downloading,
                                                              .downloadedBytes = done, .totalBytes = 10});
    settle();
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->hasFocus()) << done;
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position) << done;
  }
  world_->downloads->close();
  core::async::blockingWait(download);
}

// A choice made from the keyboard far down the editor: the option pressed keeps the focus, the
// rows are the same widgets and the list stays scrolled where it was.
TEST_F(VoiceGuestPagesTest, AChoiceUpdatesTheEditorInPlace) {
  world_->addGrant("g1", "m1", AgentResourceAccess::memory(1), AgentPermissionDecision::allow);
  window_.resize(700, 300);
  auto* page = mount(new CapabilityPermissionPage("g1"));
  ASSERT_EQ(page->bodyState(), "editor");
  auto* control = window_.findChild<QWidget*>(core::debug::MCPDebugKeys::voiceGuestCapabilityDecision("g1", "memory:1"));
  ASSERT_NE(control, nullptr);
  // The buttons are numbered by choice: decision_1 is ask here and decision_2 is allow, the stored
  // decision checked again at the end.
  QPointer<QPushButton> ask = control->findChild<QPushButton*>("decision_1");
  ASSERT_TRUE(ask);
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(ask);
  ask->setFocus();
  settle();
  const int position = scroll->verticalScrollBar()->value();
  ASSERT_GT(position, 0);

  // A real key press on the focused button, not choose(), since the subject is what happens to the
  // focus.
  QTest::keyClick(ask, Qt::Key_Space);
  settle();
  EXPECT_TRUE(page->isDirty());
  ASSERT_TRUE(ask);
  EXPECT_EQ(window_.findChild<QWidget*>(core::debug::MCPDebugKeys::voiceGuestCapabilityDecision("g1", "memory:1")), control);
  EXPECT_TRUE(ask->isChecked());
  EXPECT_TRUE(ask->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
  // Discarding returns to the stored allow on the same control, again without new widgets.
  page->discard();
  settle();
  EXPECT_FALSE(ask->isChecked());
  EXPECT_TRUE(control->findChild<QPushButton*>("decision_2")->isChecked());
}

TEST_F(VoiceGuestPagesTest, TheDetailPageIsNotFoundWhileTheStateHoldsNoSuchGuest) {
  auto* page = mount(new GuestDetailPage("g1"));
  ASSERT_EQ(page->bodyState(), "cards");
  controller().reload();
  // A failing guest list leaves the state without g1, and the open page must say so. After the
  // failure is lifted, another reload has to bring the same page back to its cards.
  world_->failing["guest.list"] = std::make_exception_ptr(std::runtime_error("down"));
  settle();
  EXPECT_EQ(page->bodyState(), "not_found");
  world_->failing.clear();
  controller().reload();
  settle();
  EXPECT_EQ(page->bodyState(), "cards");
}

// A change of the state while the detail page is open and scrolled, with the focus on a card's
// action: the cards are the same widgets, the focus and the scroll position stay.
TEST_F(VoiceGuestPagesTest, TheDetailPageUpdatesItsCardsInPlace) {
  // Low enough to scroll, which the check of position confirms.
  window_.resize(700, 260);
  auto* page = mount(new GuestDetailPage("g1"));
  ASSERT_EQ(page->bodyState(), "cards");
  QPointer<QPushButton> manage = button(core::debug::MCPDebugKeys::voiceGuestGrantEditor("g1"));
  QPointer<QPushButton> revoke = button(core::debug::MCPDebugKeys::voiceGuestRevoke("g1"));
  ASSERT_TRUE(manage && revoke);
  auto* scroll = page->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->ensureWidgetVisible(manage);
  manage->setFocus();
  settle();
  const int position = scroll->verticalScrollBar()->value();
  ASSERT_GT(position, 0);

  // Adding another guest changes the state this page listens to without changing g1, so there is
  // no reason to rebuild its cards.
  auto creating = controller().createGuest("Bob", "");
  core::async::blockingWait(creating);
  settle();
  ASSERT_TRUE(manage && revoke);
  EXPECT_EQ(button(core::debug::MCPDebugKeys::voiceGuestGrantEditor("g1")), manage.data());
  EXPECT_TRUE(manage->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
}

class VoiceEnrollmentDialogTest : public VoiceGuestPagesTest {
 protected:
  // Mounts a page as the dialog's owner, so it can be called once per test; further dialogs open
  // over host_.
  VoiceEnrollmentDialog* openDialog() {
    host_ = mount(new VoiceGuestSettingsPage());
    return VoiceEnrollmentDialog::open(host_, kScope, VoiceIdentitySubjectKind::guest, "g1");
  }
  core::async::FakeClock clock_;
  // Declared after clock_, which it refers to, and so put back before clock_ is destroyed.
  core::async::ScopedClockOverride useClock_{clock_};
  QWidget* host_ = nullptr;
};

TEST_F(VoiceEnrollmentDialogTest, NothingStartsWithoutConsent) {
  auto* dialog = openDialog();
  EXPECT_FALSE(dialog->findChild<QPushButton*>("voice_enroll_start")->isEnabled());
  // Calls the run directly, past the disabled button: startRun() itself has to refuse without
  // consent, before it touches the session or asks for an operation.
  core::async::blockingWait(dialog->startRun());
  EXPECT_EQ(session_->starts, 0);
  EXPECT_EQ(world_->count("voice.begin"), 0);
}

TEST_F(VoiceEnrollmentDialogTest, OnlyATranscriptAfterListeningBeganIsTheSample) {
  // One transcript exists before the run. The count taken for listening is therefore 1, and the
  // first entry after it, "turn-7", must be enrolled, not "old-turn".
  session_->finals.append(voice::VoiceFinalTranscript{"sess-1", "gen-1", "old-turn", "earlier"});
  auto* dialog = openDialog();
  // The dialog closes by itself after success and may be deleted, so it is reached through a
  // watched pointer at the end.
  QPointer<VoiceEnrollmentDialog> alive(dialog);
  dialog->setConsent(true);
  auto run = dialog->startRun();
  settle();
  ASSERT_EQ(dialog->stage(), "listening");
  EXPECT_EQ(session_->inputs.size(), 1);
  session_->say("sess-1", "turn-7");
  core::async::blockingWait(run);
  const auto enroll = world_->callsOf("voice.enroll");
  ASSERT_EQ(enroll.size(), 1);
  EXPECT_EQ(enroll.front().args.value("turn"), "turn-7");
  EXPECT_EQ(session_->closes.size(), 1u);
  // A null reason: the session was closed in the ordinary way, and exactly once.
  EXPECT_FALSE(session_->closes.front());
  settle();
  EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST_F(VoiceEnrollmentDialogTest, FailuresEndTheRunWithTheSessionClosedAndConsentKept) {
  struct Case {
    const char* name;
    std::function<void(FakeSession&, core::async::FakeClock&)> happen;
  };
  // Three ways for a run to fail while it listens. The clock moves by exactly kTranscriptWait, so
  // reaching the limit is enough; "sess-9" differs from the "sess-1" the run was started for.
  for (const auto& c : std::initializer_list<Case>{
           {"session error", [](FakeSession& s, core::async::FakeClock&) { s.fail(); }},
           {"no transcript in 30 s",
            [](FakeSession&, core::async::FakeClock& clock) { clock.advance(std::chrono::seconds(30)); }},
           {"another session's transcript", [](FakeSession& s, core::async::FakeClock&) { s.say("sess-9"); }},
       }) {
    // Cleared for each case, so that the count of one below belongs to this run alone.
    session_->closes.clear();
    // The owner page is mounted in the first case only, because the window can't take a second
    // layout.
    auto* dialog = host_ == nullptr ? openDialog() : VoiceEnrollmentDialog::open(host_, kScope,
                                                                                 VoiceIdentitySubjectKind::guest, "g1");
    dialog->setConsent(true);
    auto run = dialog->startRun();
    settle();
    ASSERT_EQ(dialog->stage(), "listening") << c.name;
    c.happen(*session_, clock_);
    core::async::blockingWait(run);
    EXPECT_EQ(dialog->stage(), "failed") << c.name;
    EXPECT_FALSE(dialog->running()) << c.name;
    ASSERT_EQ(session_->closes.size(), 1u) << c.name;
    // The session must be told why it ends, unlike after a stored sample.
    EXPECT_TRUE(session_->closes.front()) << c.name;
    // Consent and the enabled button together mean that the user can try again without answering
    // the question anew.
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("voice_enroll_consent")->isChecked()) << c.name;
    EXPECT_TRUE(dialog->findChild<QPushButton*>("voice_enroll_start")->isEnabled()) << c.name;
    EXPECT_TRUE(dialog->findChild<QLabel*>("voice_enroll_failed")->isVisibleTo(dialog)) << c.name;
    dialog->done(QDialog::Rejected);
    settle();
  }
  EXPECT_EQ(world_->count("voice.enroll"), 0);
}

TEST_F(VoiceEnrollmentDialogTest, ClosingDuringARunClosesTheSession) {
  auto* dialog = openDialog();
  dialog->setConsent(true);
  auto run = dialog->startRun();
  settle();
  ASSERT_TRUE(dialog->running());
  // Deleted in the middle of listening, without reject(). The session must still be closed; more
  // than one close is accepted.
  delete dialog;
  settle();
  EXPECT_GE(session_->closes.size(), 1u);
}

TEST(OwnerCapabilityCard, LoadsOnlyAnEmptyListAndAFailureWinsOverTheKeptTools) {
  // Declared before the container, which holds a bare pointer to it, and so destroyed after it.
  agent::testing::FakeToolGateway tools;
  tools.tools = {{"web_search", "Search the web"}, {"", ""}};
  core::state::ProviderContainer container({agent::toolGatewayProvider.overrideWithValue(&tools)});
  QWidget window;
  core::state::attachScope(window, container);
  auto show = [&] {
    auto* card = new OwnerCapabilityCard(&window);
    card->show();
    window.show();
    // There is no fixture here, so the event loop is run a few times by hand to let the card's
    // load finish.
    for (int i = 0; i < 6; ++i) {
      core::async::drainEvents();
    }
    return card;
  };
  auto* first = show();
  EXPECT_EQ(tools.calls.size(), 1);
  EXPECT_EQ(first->statePart(), "list");
  delete first;
  // A new card over the same container: the tools live in the provider, not in the card, so the
  // count of calls stays at 1.
  auto* second = show();  // the list is filled: no new load
  EXPECT_EQ(tools.calls.size(), 1);

  // The earlier tools are still held when this load fails. The card must show the failure and its
  // retry button, not the old list.
  tools.failing = {"listAvailableTools"};
  core::async::blockingWait(container.read(agent::availableToolsProvider.notifier()).load());
  for (int i = 0; i < 3; ++i) {
    core::async::drainEvents();
  }
  EXPECT_EQ(second->statePart(), "failed");
  auto* retry = second->findChild<QPushButton*>("voice_owner_capability_retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->isVisibleTo(second));
}

// Opening the catalogue keeps the focus on its tile; a reload keeps the rows of the tools still
// there and adds the new one.
TEST(OwnerCapabilityCard, TheCatalogueOpensAndReloadsInPlace) {
  agent::testing::FakeToolGateway tools;
  tools.tools = {{"web_search", "Search the web"}, {"read_file", ""}};
  core::state::ProviderContainer container({agent::toolGatewayProvider.overrideWithValue(&tools)});
  QWidget window;
  core::state::attachScope(window, container);
  auto* column = new QVBoxLayout(&window);
  auto* card = new OwnerCapabilityCard(&window);
  column->addWidget(card);
  window.show();
  for (int i = 0; i < 6; ++i) core::async::drainEvents();
  ASSERT_EQ(card->statePart(), "list");
  QPointer<QPushButton> catalog = card->findChild<QPushButton*>("voice_owner_capability_catalog");
  ASSERT_TRUE(catalog);
  catalog->setFocus();
  catalog->click();
  for (int i = 0; i < 3; ++i) core::async::drainEvents();
  ASSERT_TRUE(catalog);
  EXPECT_TRUE(catalog->hasFocus());
  // Counts visible labels only, because the rows of a closed catalogue may exist without being
  // shown.
  const auto shownNames = [card] {
    QStringList names;
    for (auto* label : card->findChildren<QLabel*>()) {
      if (label->isVisibleTo(card)) names << label->text();
    }
    return names;
  };
  ASSERT_TRUE(shownNames().contains("web_search"));
  // Watches the label itself: after the reload it must be the same widget, not a new one with the
  // same text.
  QPointer<QLabel> search;
  for (auto* label : card->findChildren<QLabel*>()) {
    if (label->text() == "web_search") search = label;
  }

  // Two known tools and a new one: web_search must keep its row and run_shell must get one.
  tools.tools = {{"web_search", "Search the web"}, {"read_file", ""}, {"run_shell", "Runs a command"}};
  core::async::blockingWait(container.read(agent::availableToolsProvider.notifier()).load());
  for (int i = 0; i < 3; ++i) core::async::drainEvents();
  ASSERT_TRUE(search);
  EXPECT_TRUE(search->isVisibleTo(card));
  EXPECT_TRUE(shownNames().contains("run_shell"));
  EXPECT_TRUE(catalog->hasFocus());
}

TEST_F(VoiceGuestPagesTest, EveryControlOfThePagesHasAName) {
  world_->addGrant("g1", "m1", AgentResourceAccess::memory(1), AgentPermissionDecision::deny);  // an orphan
  // A sample for g1 adds a template and its icon-only delete button, the kind of control that has
  // no text of its own and needs an accessible name.
  world_->addTemplate("t1", VoiceIdentitySubjectKind::guest, "g1");
  struct Case {
    const char* name;
    std::function<QWidget*()> make;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"settings", [] { return new VoiceGuestSettingsPage(); }},
           {"detail", [] { return new GuestDetailPage("g1"); }},
           {"capabilities", [] { return new CapabilityPermissionPage("g1"); }},
       }) {
    // Each page on its own in the window: the one before goes with its layout.
    delete window_.layout();
    // Deleting the layout leaves its widgets behind, so the direct children of the window are
    // deleted as well before the next page is mounted.
    qDeleteAll(window_.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* page = mount(c.make());
    int checked = 0;
    for (auto* control : page->findChildren<QAbstractButton*>()) {
      if (!control->isVisibleTo(page)) {
        continue;
      }
      ++checked;
      // A visible text or an accessible name is enough; a button with neither fails and is named
      // by its object name.
      EXPECT_FALSE(control->text().isEmpty() && control->accessibleName().isEmpty())
          << c.name << ": " << control->objectName().toStdString();
    }
    // Guards against an empty pass: a page that shows hardly any buttons would otherwise meet the
    // rule without being tested.
    EXPECT_GT(checked, 2) << c.name;
  }
}

// The test takes 600 as the limit: at 500 the action has to sit under the heading, at 900 beside
// it.
TEST(VoiceSectionCard, TheActionGoesUnderTheHeadingInACompactWindow) {
  for (const int width : {500, 900}) {
    QWidget window;
    window.resize(width, 400);
    auto* column = new QVBoxLayout(&window);
    auto* card = new VoiceSectionCard("Guests", "group");
    card->setAction(new QPushButton("Add"));
    column->addWidget(card);
    window.show();
    core::async::drainEvents();
    EXPECT_EQ(card->stacked(), width < 600) << width;
  }
}

}  // namespace
}  // namespace features::identity
