// The chat dialogs, the composer state and the voice settings, each gone while its call is held:
// when the call then fails or succeeds, nothing of the closed view is touched (a run under
// AddressSanitizer reports any read), nothing is said for it, and the state that outlives it is
// updated only where the dialog's rules say so.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/agent/workbench/presentation/composer/chat_input_state.h"
#include "features/agent/workbench/presentation/composer/testing/composer_fixture.h"
#include "features/agent/workbench/presentation/toolbar/testing/toolbar_fixture.h"
#include "features/agent/workbench/presentation/voice/voice_assistant_input_settings_dialog.h"
#include "features/voice/domain/speech_test_fakes.h"
#include "features/voice/domain/voice_assistant_activation.h"
#include "testing/dialog_hold.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace features::agent {
namespace {

using testing::FakeFailure;

// Wrapped calls pass at once, except the one named by hold(): it waits for release(), then
// fails or goes on to the recording fake behind it.
class HeldCalls final {
 public:
  // The returned callable keeps this object's address, so a HeldCalls has to stay in place for as
  // long as any service built from it can be called.
  template <class R, class... A>
  std::function<QCoro::Task<R>(A...)> wrap(std::string name, std::function<QCoro::Task<R>(A...)> inner) {
    return core::async::bindFrame(
        [](auto* self, auto name, auto inner, A... args) -> QCoro::Task<R> {
          const auto call = inner;
          // The name is compared when the call is made, not when it is wrapped. A case can
          // therefore wrap everything first, let opening calls pass, and hold one name later.
          if (self->held_ == name) {
            // The waiter keeps its own reference to the gate, because release() puts a new one in
            // gate_ while this call is still suspended on the old one.
            const auto gate = self->gate_;
            ++self->waiting_;
            co_await gate->wait();
          }
          // Reached at once when the name is not held, or after the gate completes. A gate that
          // ends in an error throws out of the wait above, so the fake behind it records nothing
          // for a refused call.
          co_return co_await call(std::move(args)...);
        },
        this, std::move(name), std::move(inner));
  }
  // One name is held at a time: a second hold() replaces the first, but a call that already waits
  // stays on its gate until release().
  void hold(std::string name) { held_ = std::move(name); }
  [[nodiscard]] int waiting() const { return waiting_; }
  void release(bool fail) {
    // The gate, the name and the count are all reset before the old gate completes. Whatever the
    // resumed code calls next, even under the same name, then finds nothing held and passes.
    const auto gate = std::exchange(gate_, std::make_shared<core::async::Completer<>>());
    held_.clear();
    waiting_ = 0;
    if (fail) {
      gate->completeError(std::make_exception_ptr(FakeFailure("held call refused")));
    } else {
      gate->complete();
    }
  }

 private:
  std::string held_;
  int waiting_ = 0;
  std::shared_ptr<core::async::Completer<>> gate_ = std::make_shared<core::async::Completer<>>();
};

// The values are tied to the cases: "old prompt" is what a refused settings save must leave
// behind, and "t1" is the thread that stays current when an inbox item is not opened.
ChatProject lifetimeProject() {
  ChatProject p;
  p.id = "p1";
  p.threadId = "t1";
  p.title = "Quarterly";
  p.systemPrompt = "old prompt";
  return p;
}

// The chat session with every held service in front of its recording fake, and a host window
// in its scope.
struct LifetimeRig {
  // Member order matters. The session is built from overrides(), which reads the fakes and hands
  // out their addresses, so they stand before it. Destruction runs the other way: host and
  // subscriptions go first, then the session, then the fakes it points to.
  HeldCalls held;
  testing::FakeToolbarServices toolbar;
  testing::FakeComposerServices composer;
  testing::FakeSkillGateway skills;
  testing::FakeSkillSelection selection;
  QList<testing::GuidanceCall> guidance;
  int historyLoads = 0;
  int recoveries = 0;
  // What a case noted when it started, for its check.
  qsizetype mark = 0;
  QTemporaryDir files;
  testing::ChatSession session;
  // Counts the feedback events that carry a message; a case compares it before and after the
  // release.
  int notices = 0;
  std::optional<core::feedback::AppFeedbackEvent> lastNotice;
  core::state::ProviderSubscription noticeWatch;
  core::state::ProviderSubscription historyWatch;
  QWidget host;

  // overrides() runs here on a partly built rig: the members declared above session exist already,
  // those below it do not, so it must not touch the latter.
  LifetimeRig() : session(overrides()) {
    noticeWatch = session.container.listen(core::feedback::appFeedbackProvider,
                                           [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                             // An empty value means there is no feedback to show,
                                             // and is not counted as a notice.
                                             if (!e) return;
                                             ++notices;
                                             lastNotice = e;
                                           });
    // The run workspace keeps the history watched, so that a reload shows as a new load.
    historyWatch = session.container.listen(projectMemoryHistoryProvider("p1"),
                                            [](const core::state::AsyncValue<QList<ProjectMemory>>&) {});
    // Gives widgets under the host the session's container. The subscriptions above are already in
    // place, so a notice caused by showing the window would be counted too.
    core::state::attachScope(host, session.container);
    host.resize(1000, 700);
    host.show();
  }

  // Each service is replaced by its wrapped self. The string must match the one a case passes to
  // hold(): with a different spelling the call would pass straight through and the case would stop
  // at its check that one call is waiting.
  std::vector<core::state::Override> overrides() {
    auto t = toolbar.services();
    t.listProjectInbox = held.wrap("listProjectInbox", t.listProjectInbox);
    t.markInboxItemRead = held.wrap("markInboxItemRead", t.markInboxItemRead);
    t.listActiveThreads = held.wrap("listActiveThreads", t.listActiveThreads);
    t.forgetProjectMemory = held.wrap("forgetProjectMemory", t.forgetProjectMemory);
    t.rebuildProjectMemoryIndex = held.wrap("rebuildProjectMemoryIndex", t.rebuildProjectMemoryIndex);
    t.previewMemoryImport = held.wrap("previewMemoryImport", t.previewMemoryImport);
    t.importMemories = held.wrap("importMemories", t.importMemories);
    t.updateChatSettings = held.wrap("updateChatSettings", t.updateChatSettings);
    t.validateApprovalReviewer = held.wrap("validateApprovalReviewer", t.validateApprovalReviewer);
    auto c = composer.services();
    c.isSameMachine = held.wrap("isSameMachine", c.isSameMachine);
    c.upload = held.wrap("upload", c.upload);
    const RunGuidanceSubmitter submit = core::async::bindFrame(
        [](auto* self, QString runId, QString content, RunGuidanceRuntimeMode mode,
           std::optional<QList<ChatAttachment>>) -> QCoro::Task<RunGuidanceRuntime> {
          // Keeps what was submitted and drops the attachments, then answers with a default
          // runtime.
          self->guidance.append({runId, content, mode, std::nullopt});
          co_return RunGuidanceRuntime{};
        },
        this);
    const ConversationRecovery recover = core::async::bindFrame(
        [](auto* self) -> QCoro::Task<> {
          ++self->recoveries;
          co_return;
        },
        this);
    // The gateways are given as bare pointers to members of the rig, cast to their interfaces; the
    // rig keeps ownership.
    return {chatToolbarServicesProvider.overrideWithValue(t),
            composerServicesProvider.overrideWithValue(c),
            runGuidanceSubmitterProvider.overrideWithValue(held.wrap("submitGuidance", submit)),
            conversationRecoveryProvider.overrideWithValue(held.wrap("recoverConversation", recover)),
            skillGatewayProvider.overrideWithValue(static_cast<SkillGateway*>(&skills)),
            projectSelectionGatewayProvider.overrideWithValue(static_cast<ProjectSelectionGateway*>(&selection)),
            projectMemoryHistoryProvider("p1").overrideWith(core::async::bindFrame(
                [](auto* self, core::state::Ref&) -> QCoro::Task<QList<ProjectMemory>> {
                  // Counts each build of p1's history, which is how a reload becomes visible to
                  // the memory cases. The one memory it returns has the id m1, which the name of
                  // the forget button ends with.
                  ++self->historyLoads;
                  co_return QList<ProjectMemory>{ProjectMemory{.itemId = "m1", .text = "prefers tea"}};
                },
                this))};
  }

  // Opens p1 on thread t1, loaded, empty and listed.
  void openThread() {
    // The empty page is put in place before the thread is opened, so that a load begun by open()
    // already finds it.
    session.fakes.threads->pages.insert("t1", {StoredMessagePage{}});
    session.open("p1", "t1");
    session.container.read(projectListProvider.notifier()).upsertProject(lifetimeProject());
    session.container.read(currentProjectProvider.notifier()).setProject(lifetimeProject());
    spin();
  }

  // Session work and Qt events can each queue more of the other, so the two alternate for six
  // rounds, with at most about 10 ms of Qt events in each.
  void spin() {
    for (int i = 0; i < 6; ++i) {
      session.settle();
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
  }

  // Dialogs live under the window of their context, which need not be the host.
  bool press(const QString& objectName) {
    // Searches the whole application and clicks the first button that has the name and is both
    // visible and enabled, as a user could.
    for (auto* widget : QApplication::allWidgets()) {
      auto* button = qobject_cast<QAbstractButton*>(widget);
      if (button && button->objectName() == objectName && button->isVisible() && button->isEnabled()) {
        button->click();
        spin();
        // Leaves right after the click: the spin may have destroyed widgets that the list being
        // walked still points to.
        return true;
      }
    }
    // Also the answer for a button that exists but is hidden or disabled, so an EXPECT_TRUE around
    // press() checks that it could be used.
    return false;
  }

  // Run starts wait on a gate of their own in the session's fake, outside HeldCalls. The sum lets
  // the tests expect 1 whichever of the two a case holds.
  [[nodiscard]] int waiting() const { return held.waiting() + session.fakes.runs->startGate.waiting(); }
  void release(bool fail) {
    if (session.fakes.runs->startGate.waiting() > 0) {
      // The failure is set before the gate opens, so that the start finds it when it goes on.
      if (fail) session.fakes.runs->startFailure = [] { throw FakeFailure("refused"); };
      session.fakes.runs->startGate.release();
    }
    // Runs for a held run start as well; nothing waits on this gate then, and the call just resets
    // it.
    held.release(fail);
  }

  QString currentThread() {
    // Without a current project the result is an empty string, which matches neither t1 nor t2.
    const auto project = currentProjectValue(session.container.read(currentProjectProvider));
    return project ? project->threadId : QString();
  }
  QString currentPrompt() {
    const auto project = currentProjectValue(session.container.read(currentProjectProvider));
    return project ? project->systemPrompt : QString();
  }
};

// Returns the concrete dialog type, so that a case can go on to call load(), rebuild() or save()
// on it. open() does not block as exec() would, and the spin lets the first loads finish before
// the case holds anything.
template <class Dialog>
Dialog* shownDialog(LifetimeRig& rig, Dialog* dialog) {
  dialog->open();
  rig.spin();
  return dialog;
}

// One round goes through the fields in order: start leaves one call waiting, the dialog is
// destroyed, the call is released, the notices are compared and check looks at what remains. The
// defaults stand for a dialog that posts nothing and has no further state to look at.
struct DialogCase {
  const char* name;
  // Opens the dialog under parent, lets its first loads pass and starts the held call.
  std::function<QWidget*(LifetimeRig&, QWidget* parent)> start;
  // Notices the call still posts once the dialog is gone (while the app's scope is there).
  int noticesWhenFailed = 0;
  // With the scope gone, both counts are replaced by zero.
  int noticesWhenSucceeded = 0;
  // What the state that outlives the dialog shows afterwards.
  std::function<void(LifetimeRig&, bool failed, bool scopeGone)> check;
  // A dialog that saves holds through its call: Escape, a click outside and a close end nothing.
  bool holds = false;
};

// Ten cases run in four rounds each, dialog alone or with its scope, failing or succeeding, which
// makes 40 runs, each with a rig of its own.
TEST(LlmLifetime, AChatDialogGoneWhileItsCallIsHeldTouchesNothingWhenTheCallEnds) {
  const std::vector<DialogCase> cases{
      {"inbox refresh",
       [](LifetimeRig& rig, QWidget* parent) {
         auto* dialog = shownDialog(rig, new ProjectInboxDialog(parent, lifetimeProject()));
         // Held after the dialog has opened, so that a listing made on opening passes and the
         // explicit load() below is the one that waits.
         rig.held.hold("listProjectInbox");
         (void)dialog->load();
         return dialog;
       }},
      {"inbox next page",
       [](LifetimeRig& rig, QWidget* parent) {
         rig.toolbar.inbox = {InboxItem{.itemId = "a", .kind = 1}, InboxItem{.itemId = "b", .kind = 1},
                              InboxItem{.itemId = "c", .kind = 1}};
         auto* dialog = shownDialog(rig, new ProjectInboxDialog(parent, lifetimeProject()));
         rig.held.hold("listProjectInbox");
         (void)dialog->load(true);
         return dialog;
       }},
      {"inbox mark read",
       [](LifetimeRig& rig, QWidget* parent) {
         // The item has to be there before the dialog opens, and the same entry is then passed to
         // markRead().
         rig.toolbar.inbox = {InboxItem{.itemId = "g1", .kind = 1, .attentionKind = 1, .threadId = "t1"}};
         auto* dialog = shownDialog(rig, new ProjectInboxDialog(parent, lifetimeProject()));
         rig.held.hold("markInboxItemRead");
         (void)dialog->markRead(rig.toolbar.inbox[0]);
         // Noted once the held call is under way, so the check sees just the listings made after
         // the dialog closed.
         rig.mark = rig.toolbar.inboxKinds.size();
         return dialog;
       },
       0, 0,
       [](LifetimeRig& rig, bool, bool) {
         EXPECT_EQ(rig.toolbar.inboxKinds.size(), rig.mark) << "a closed inbox reloads nothing";
       }},
      {"inbox open",
       [](LifetimeRig& rig, QWidget* parent) {
         // The item leads to t2 while t1 is open, so the current thread tells whether the switch
         // took place.
         rig.toolbar.activeThreads = {ChatThread{.threadId = "t2", .projectId = "p1", .isUserThread = true, .version = 3}};
         auto* dialog = shownDialog(rig, new ProjectInboxDialog(parent, lifetimeProject()));
         rig.held.hold("listActiveThreads");
         (void)dialog->openItem(InboxItem{.itemId = "s1", .kind = 2, .attentionKind = 2, .threadId = "t2"});
         return dialog;
       },
       0, 0,
       [](LifetimeRig& rig, bool failed, bool scopeGone) {
         // The chat still opens the thread asked for, unless its scope went with the dialog.
         EXPECT_EQ(rig.currentThread(), !failed && !scopeGone ? "t2" : "t1");
       }},
      {"memory forget",
       [](LifetimeRig& rig, QWidget* parent) {
         auto* dialog = shownDialog(rig, new ProjectMemoryHistoryDialog(parent, "p1"));
         rig.held.hold("forgetProjectMemory");
         // The forget call starts after the second press: the first one asks for confirmation, and
         // press() spins in between so that the confirming button is there.
         EXPECT_TRUE(rig.press("llm_project_memory_forget_m1"));
         EXPECT_TRUE(rig.press("llm_project_memory_forget_confirm"));
         rig.mark = rig.historyLoads;
         return dialog;
       },
       0, 0,
       [](LifetimeRig& rig, bool failed, bool scopeGone) {
         // If the count was 1 at the mark, a success with the scope alive must bring it to 2; in
         // the other three rounds it stays 1.
         EXPECT_EQ(rig.historyLoads, rig.mark + (!failed && !scopeGone ? 1 : 0));
       }},
      {"memory rebuild",
       [](LifetimeRig& rig, QWidget* parent) {
         auto* dialog = shownDialog(rig, new ProjectMemoryHistoryDialog(parent, "p1"));
         rig.held.hold("rebuildProjectMemoryIndex");
         (void)dialog->rebuild();
         // rebuild() waits for an answer from the user, so the confirmation needs a spin to appear
         // before its button can be pressed.
         rig.spin();
         EXPECT_TRUE(rig.press("llm_project_memory_rebuild_confirm"));
         rig.mark = rig.historyLoads;
         return dialog;
       },
       1, 1,
       [](LifetimeRig& rig, bool failed, bool scopeGone) {
         // A failed rebuild posts its notice but does not reload the history; a successful one
         // does both while the scope is there.
         EXPECT_EQ(rig.historyLoads, rig.mark + (!failed && !scopeGone ? 1 : 0));
       }},
      {"memory import preview",
       [](LifetimeRig& rig, QWidget* parent) {
         // Stands in for the file choice and answers at once, which brings importBundle() straight
         // to the preview.
         rig.toolbar.pick = [] { return std::optional<QByteArray>("bundle"); };
         rig.toolbar.preview = [](const QByteArray& bytes) {
           return ProjectMemoryImportPreview{bytes, ProjectMemoryImportPlan{"plan", "bundle", 3, 2, 1, 30}};
         };
         auto* dialog = shownDialog(rig, new ProjectMemoryHistoryDialog(parent, "p1"));
         // The preview itself is held, so no confirmation has been shown when the dialog goes.
         rig.held.hold("previewMemoryImport");
         (void)dialog->importBundle();
         return dialog;
       },
       1, 0,
       [](LifetimeRig& rig, bool, bool) {
         // A preview that answers after the dialog closed asks for nothing and imports nothing.
         for (auto* widget : QApplication::allWidgets()) {
           // Looks through all widgets of the application, since a confirmation opened too late
           // could sit under some other window.
           if (qobject_cast<core::widgets::ResponsiveDialog*>(widget)) {
             EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
           }
         }
         EXPECT_TRUE(rig.toolbar.imported.isEmpty());
       }},
      {"memory import",
       [](LifetimeRig& rig, QWidget* parent) {
         rig.toolbar.pick = [] { return std::optional<QByteArray>("bundle"); };
         rig.toolbar.preview = [](const QByteArray& bytes) {
           return ProjectMemoryImportPreview{bytes, ProjectMemoryImportPlan{"plan", "bundle", 3, 2, 1, 30}};
         };
         auto* dialog = shownDialog(rig, new ProjectMemoryHistoryDialog(parent, "p1"));
         // Here the preview passes and the import is held, so the user has already confirmed when
         // the dialog goes. That is why a notice is expected for either result.
         rig.held.hold("importMemories");
         (void)dialog->importBundle();
         rig.spin();
         EXPECT_TRUE(rig.press("llm_project_memory_import_confirm"));
         return dialog;
       },
       1, 1},
      {"chat settings save",
       [](LifetimeRig& rig, QWidget* parent) {
         auto* dialog = shownDialog(rig, new ChatSettingsDialog(parent, lifetimeProject()));
         // The new text differs from the project's "old prompt", so the check can tell a saved
         // project from an unsaved one.
         dialog->findChild<QPlainTextEdit*>("llm_system_prompt_field")->setPlainText("new prompt");
         rig.held.hold("updateChatSettings");
         (void)dialog->save();
         return dialog;
       },
       0, 0,
       [](LifetimeRig& rig, bool failed, bool) {
         // The saved project still reaches the list and the chat.
         EXPECT_EQ(rig.currentPrompt(), failed ? "old prompt" : "new prompt");
       },
       true},
      {"chat settings reviewer check",
       [](LifetimeRig& rig, QWidget* parent) {
         // The reviewer is known as compatible before it is chosen, so the succeeding round gets a
         // definite answer. With no check of its own, the case relies on the notice count and on
         // the run ending without a bad read.
         rig.toolbar.reviewer = {{"local-good", ReviewerCompatibility::compatible}};
         auto* dialog = shownDialog(rig, new ChatSettingsDialog(parent, lifetimeProject()));
         rig.held.hold("validateApprovalReviewer");
         dialog->chooseReviewer("local-good");
         return dialog;
       }},
  };
  for (const bool scopeGone : {false, true}) {
    for (const bool failed : {true, false}) {
      for (const auto& c : cases) {
        // A failure is then labelled, for example, "inbox open, with its scope, failing".
        SCOPED_TRACE(std::string(c.name) + (scopeGone ? ", with its scope" : "") + (failed ? ", failing" : ", succeeding"));
        LifetimeRig rig;
        rig.openThread();
        // A window with a scope of its own, where the dialog opens: in the second round the window
        // goes, and with it the dialog and the scope.
        auto* scope = new core::state::ProviderScope(rig.session.container, {});
        scope->resize(1000, 700);
        scope->show();
        QWidget* view = c.start(rig, scope);
        // Proves that the call is really pending. Had it passed or not started, destroying the
        // dialog below would test nothing.
        ASSERT_EQ(rig.waiting(), 1);
        if (c.holds) {
          auto* dialog = qobject_cast<QDialog*>(view);
          ASSERT_NE(dialog, nullptr);
          // Collects the ways of dismissing the dialog that did end it; the empty list says that
          // it withstood them all.
          EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
          // The attempts must not have ended or repeated the save either.
          ASSERT_EQ(rig.waiting(), 1);
        }
        // Taken after the start, so notices from opening the dialog or from its first steps do not
        // count.
        const int before = rig.notices;
        if (scopeGone) {
          delete scope;
          // Cleared so that the delete at the end of the round does nothing here.
          scope = nullptr;
        } else {
          // Qt takes a deleted child out of its parent, so the scope can still be deleted later
          // without reaching this dialog again.
          delete view;
        }
        rig.release(failed);
        rig.spin();
        // For the import preview this gives 1 when it fails and 0 when it succeeds with the scope
        // alive, and 0 for both once the scope is gone.
        const int posted = scopeGone ? 0 : failed ? c.noticesWhenFailed : c.noticesWhenSucceeded;
        EXPECT_EQ(rig.notices - before, posted) << (rig.lastNotice ? rig.lastNotice->message.toStdString() : "");
        if (posted > 0) {
          EXPECT_EQ(rig.lastNotice->severity, failed ? core::feedback::AppFeedbackSeverity::error
                                                     : core::feedback::AppFeedbackSeverity::success);
        }
        if (c.check) c.check(rig, failed, scopeGone);
        // The scope is built on the rig's container, so it has to go before the rig does at the
        // end of this block.
        delete scope;
      }
    }
  }
}

struct ComposerCase {
  const char* name;
  // Builds the composer state and starts the held call.
  std::function<ChatInputState*(LifetimeRig&)> start;
  // False leaves the session without an opened thread, as the recovery case needs.
  bool threadOpen = true;
};

// Unlike a dialog, the composer state is expected to stay silent in every round, failed calls
// included. Six cases run twice, and each also checks that no run starts after the state is gone.
TEST(LlmLifetime, AComposerStateDisposedWhileItsCallIsHeldWritesAndSaysNothing) {
  const std::vector<ComposerCase> cases{
      {"same machine check",
       [](LifetimeRig& rig) {
         // Held before the state is built, because the state makes this check by itself and no
         // later step of the case would start it.
         rig.held.hold("isSameMachine");
         return new ChatInputState(rig.session.container, {});
       }},
      {"attachment upload",
       [](LifetimeRig& rig) {
         // Set before the state is built, so that its own check already learns that the machines
         // differ and submitting has to upload the file.
         rig.composer.sameMachine = false;
         auto* state = new ChatInputState(rig.session.container, {});
         rig.spin();
         state->setDraft("hello");
         state->appendAttachments(
             {PendingChatAttachment{.name = "a.txt", .path = "/data/a.txt", .size = 10, .mimeType = "text/plain"}});
         rig.held.hold("upload");
         (void)state->submitComposer();
         return state;
       }},
      {"run start",
       [](LifetimeRig& rig) {
         auto* state = new ChatInputState(rig.session.container, {});
         rig.spin();
         state->setDraft("hello");
         // Uses the run fake's gate instead of held; the rig's waiting() and release() cover both.
         rig.session.fakes.runs->startGate.hold();
         (void)state->submitComposer();
         return state;
       }},
      {"guidance",
       [](LifetimeRig& rig) {
         auto* state = new ChatInputState(rig.session.container, {});
         rig.spin();
         // With a run generating and its id known, submitting the draft guides that run instead of
         // starting a new one.
         rig.session.container.read(isGeneratingProvider.notifier()).setState(true);
         rig.session.container.read(activeExecutionRunIdProvider.notifier()).setState(QString("run-9"));
         state->setDraft("faster");
         rig.held.hold("submitGuidance");
         (void)state->submitComposer();
         return state;
       }},
      {"clipboard image",
       [](LifetimeRig& rig) {
         // The clipboard will answer with this path, so a real, empty file is made for it in the
         // rig's temporary directory.
         const QString path = rig.files.filePath("clip.png");
         QFile out(path);
         EXPECT_TRUE(out.open(QIODevice::WriteOnly));
         out.close();
         auto* state = new ChatInputState(rig.session.container, {});
         rig.spin();
         const ClipboardImageChannel channel = core::async::bindFrame(
             [](auto path) -> QCoro::Task<std::optional<QVariantMap>> {
               co_return QVariantMap{{"path", path}};
             },
             path);
         // The reader is wrapped here because it is given to the state directly and does not come
         // from the overrides. Holding its name afterwards works, as the name is looked up at call
         // time.
         state->setClipboardReader(PlatformClipboardImageReader(rig.held.wrap("readClipboard", channel)));
         rig.held.hold("readClipboard");
         (void)state->handleKey(Qt::Key_V, Qt::ControlModifier, false);
         return state;
       }},
      {"conversation recovery",
       [](LifetimeRig& rig) {
         auto* state = new ChatInputState(rig.session.container, {});
         rig.spin();
         state->setDraft("hello");
         // No thread is open in this case, so submitting has to go through the recovery before a
         // run could start.
         rig.held.hold("recoverConversation");
         (void)state->submitComposer();
         return state;
       },
       false},
  };
  for (const bool failed : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (failed ? ", failing" : ", succeeding"));
      LifetimeRig rig;
      if (c.threadOpen) rig.openThread();
      auto* state = c.start(rig);
      // A call may come after work off the Qt thread (the attachments' check).
      QElapsedTimer waited;
      waited.start();
      // Spins at least once, then until a call waits or five seconds have passed; on a timeout the
      // assertion below ends the test.
      do {
        rig.spin();
      } while (rig.waiting() == 0 && waited.elapsed() < 5000);
      ASSERT_EQ(rig.waiting(), 1);
      // Counted while the call is still held. An upload or a recovery that succeeds afterwards
      // would normally lead on to a run, and this number shows that it did not.
      const int starts = static_cast<int>(rig.session.fakes.runs->starts.size());
      const int before = rig.notices;
      // The state goes while its coroutine is suspended, so whatever resumes after the release
      // must not reach back into it.
      delete state;
      rig.release(failed);
      rig.spin();
      EXPECT_EQ(rig.notices - before, 0) << (rig.lastNotice ? rig.lastNotice->message.toStdString() : "");
      // What the composer would have sent next stays unsent.
      EXPECT_EQ(rig.session.fakes.runs->starts.size(), starts);
    }
  }
}

// Its settings wait in the store until released.
class HeldSettingsStore final : public voice::SpeechInputSettingsStore {
 public:
  voice::SpeechInputSettings stored;
  bool holding = false;
  // Counts the saves that reached the gate and is not lowered when they go on.
  int waiting = 0;
  std::shared_ptr<core::async::Completer<>> gate = std::make_shared<core::async::Completer<>>();

  // Loading does not wait even while saves are held, so the controller and the dialog can start as
  // usual.
  QCoro::Task<voice::SpeechInputSettings> load() override {
    auto current = stored;
    co_return current;
  }
  // The settings are taken by value and so live in the coroutine while it waits, whatever becomes
  // of the caller's copy.
  QCoro::Task<void> save(voice::SpeechInputSettings settings) override {
    if (holding) {
      const auto held = gate;
      ++waiting;
      co_await held->wait();
    }
    // Written after the wait, so a gate that ends in an error leaves the earlier settings in
    // place.
    stored = settings;
  }
};

class SwitchedOnAssistant final : public voice::VoiceAssistantSettingsGateway {
 public:
  // Each update is kept as the pair of the assistant switch and the wake switch; an empty list
  // means that none was sent.
  std::vector<std::pair<bool, bool>> updates;
  // A fixed answer for reads and updates alike: an update is recorded but does not change what is
  // returned. The profile and its number match the identity scope that the test provides.
  static voice::VoiceAssistantSettingsResponse answer() {
    return {std::nullopt, true, voice::VoiceAssistantSettings{voice::ProfileAuthority{"profile-1", 4}, true, false, 3},
            voice::VoiceAssistantSettingsFailureCode::unspecified};
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> get(core::services::ProfileIdentityScope) override {
    co_return answer();
  }
  QCoro::Task<voice::VoiceAssistantSettingsResponse> updateVoiceAssistantSettings(bool on, quint64, QString, core::services::ProfileIdentityScope,
                                                            bool wakeOn) override {
    updates.emplace_back(on, wakeOn);
    co_return answer();
  }
};

// Saving is a chain: the store first, then the check of the wake phrase and the update of the
// assistant. The dialog is destroyed during the first step, and neither of the others may follow,
// whether the store then fails or succeeds.
TEST(LlmLifetime, TheVoiceSettingsClosedWhileTheModelChoiceIsSavedValidateNothing) {
  for (const bool failed : {true, false}) {
    SCOPED_TRACE(failed ? "failing" : "succeeding");
    voice::testing::FakeSpeechInputService service;
    service.asr.models = {voice::ASRModelInfo{"asr-1", "Paraformer", {}, {}, {}, true, true}};
    service.kws.models = {voice::KWSModelInfo{"kws-1", "Wake", {}, {}, 16000, true}};
    // The phrase would be accepted if asked about, so a validation that slipped through would not
    // be stopped by its answer.
    service.validation = {std::nullopt, voice::WakeWordValidationStatus::supported, "hello"};
    auto store = std::make_shared<HeldSettingsStore>();
    voice::SpeechInputController::Collaborators parts;
    parts.startVoiceSession = [](voice::VoiceRealtimePurpose purpose, std::optional<voice::SpeechSessionTarget>,
                                 bool) -> QCoro::Task<voice::VoiceSessionState> {
      co_return voice::testing::readySession(purpose);
    };
    parts.closeVoiceSession = []() -> QCoro::Task<void> { co_return; };
    parts.readProfileScope = [] {
      return std::optional(core::services::ProfileIdentityScope{"profile-1", 4});
    };
    // A bare pointer: the service is declared before the controller, so it is still there when the
    // controller goes.
    parts.service = &service;
    parts.settingsStore = store;
    auto controller = std::make_shared<voice::SpeechInputController>(std::move(parts));
    // Completed before the dialog exists and while the store does not hold yet, so the wait can
    // end.
    core::async::blockingWait(controller->initialize());
    auto assistant = std::make_shared<SwitchedOnAssistant>();
    core::state::ProviderContainer container{
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
         voice::systemTTSGatewayProvider.overrideWithValue(
             std::shared_ptr<voice::SystemTTSGateway>(std::make_shared<testing::QuietTTS>())),
         voice::systemTTSPlaybackTargetProvider.overrideWithValue(std::optional<voice::SystemTTSPlaybackTarget>()),
         chatSessionGatewaysProvider.overrideWithValue(
             ChatSessionGateways{.failures = std::make_shared<testing::FakeFailureDescriber>()}),
         voice::voiceAssistantSettingsGatewayProvider.overrideWithValue(
             std::shared_ptr<voice::VoiceAssistantSettingsGateway>(assistant)),
         core::services::profileIdentityScopeProvider.overrideWithValue(
             std::optional(core::services::ProfileIdentityScope{"profile-1", 4}))}};
    int notices = 0;
    auto watch = container.listen(core::feedback::appFeedbackProvider,
                                  [&notices](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                    if (e) ++notices;
                                  });
    QWidget window;
    // The dialog finds the container through this window. The window is declared after the
    // container and is therefore destroyed before it.
    core::state::attachScope(window, container);
    window.resize(1000, 800);
    window.show();
    // There is no rig here, so this takes the place of its spin(): eight rounds of pending
    // coroutine work and Qt events.
    const auto settle = [] {
      for (int i = 0; i < 8; ++i) {
        core::async::drainEvents();
        QApplication::processEvents();
      }
    };
    auto* dialog = new VoiceAssistantInputSettingsDialog(&window, controller);
    dialog->open();
    settle();
    // click() on a disabled button does nothing, so without this check a dialog that is not ready
    // would show up later as a save that never waited.
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    store->holding = true;
    dialog->saveButton()->click();
    settle();
    ASSERT_EQ(store->waiting, 1);
    // Becomes null if one of the attempts below destroys the dialog, which the assertion after
    // them catches before the pointer is used again.
    QPointer<QDialog> held(dialog);
    EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
    ASSERT_TRUE(held);
    delete dialog;
    if (failed) {
      // This store does not swap its gate, so the one completed here is the one that the save is
      // waiting on.
      store->gate->completeError(std::make_exception_ptr(FakeFailure("disk full")));
    } else {
      store->gate->complete();
    }
    settle();
    EXPECT_TRUE(service.validations.empty()) << "the phrase of a closed dialog is not validated";
    EXPECT_TRUE(assistant->updates.empty());
    // Even the refused save is not reported, since the view it belonged to is gone.
    EXPECT_EQ(notices, 0);
  }
}

}  // namespace
}  // namespace features::agent
