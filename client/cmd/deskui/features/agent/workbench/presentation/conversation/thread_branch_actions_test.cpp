/*
 * Drives the fork and picker coroutines through their real dialogs, against fake project and
 * thread gateways. A typical step starts an action, pumps the event loop until the dialog stands,
 * clicks a button found by its object name and pumps again so the coroutine can finish. Results
 * are read from the fakes' records, the current project and the last feedback. The translation
 * table is overridden with an empty one, so texts are compared as their keys.
 */
#include "features/agent/workbench/presentation/conversation/thread_branch_actions.h"

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

namespace features::agent::conversation {
namespace {

class ThreadBranchActionsTest : public ::testing::Test {
 protected:
  ThreadBranchActionsTest() {
    core::state::attachScope(window_, s_.chat.container);
    window_.resize(900, 700);
    window_.show();
    ChatProject project;
    project.id = "p1";
    project.title = "Plans";
    project.isDefaultTitle = false;
    s_.chat.fakes.projects->pages = {ProjectPage{.projects = {{project, "p1"}}}};
    s_.chat.fakes.threads->userThreads.insert("p1", {plan_, untitled_});
    s_.chat.fakes.threads->projectOfFork = "p1";
    // The project list is loaded to its end before a test body runs, which leaves p1 with t1 as
    // the current thread; the picker test asserts this first.
    core::async::blockingWait(s_.chat.container.read(projectListProvider.future()));
    s_.pump();
  }
  core::state::ProviderContainer* ref() { return &s_.chat.container; }
  template <class T>
  T* find(const QString& name) {
    return window_.findChild<T*>(name);
  }
  QString currentThread() {
    const auto project = currentProjectValue(s_.chat.container.read(currentProjectProvider));
    return project ? project->threadId : QString();
  }

  testing::ConversationSession s_{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  // Declared after the session and so destroyed before it: the widgets go while the container they
  // are attached to still exists.
  QWidget window_;
  const ChatThread plan_{.threadId = "t1", .projectId = "p1", .isUserThread = true, .title = "Plan", .version = 3,
                         .messageCount = 4, .lifecycle = ThreadLifecycle::active};
  const ChatThread untitled_{.threadId = "t2", .projectId = "p1", .isUserThread = true, .title = "", .version = 1,
                             .messageCount = 1, .lifecycle = ThreadLifecycle::active};
};

// Three rounds in one window: declining records no fork, confirming records one through m2 and
// moves to fork-1, and a throwing gateway ends in an error message.
TEST_F(ThreadBranchActionsTest, AForkNeedsAConfirmationAndMakesTheBranchCurrent) {
  auto declined = ThreadBranchActions::forkFromMessage(&window_, ref(), "m2");
  s_.pump();
  ASSERT_NE(find<QPushButton>("llm_thread_branch_cancel"), nullptr);
  find<QPushButton>("llm_thread_branch_cancel")->click();
  s_.pump();
  EXPECT_TRUE(s_.chat.fakes.threads->forks.isEmpty());

  auto confirmed = ThreadBranchActions::forkFromMessage(&window_, ref(), "m2");
  s_.pump();
  find<QPushButton>("llm_thread_branch_confirm")->click();
  s_.pump();
  ASSERT_EQ(s_.chat.fakes.threads->forks.size(), 1);
  EXPECT_EQ(s_.chat.fakes.threads->forks[0].throughMessageId, "m2");
  EXPECT_EQ(currentThread(), "fork-1");
  EXPECT_EQ(s_.lastFeedback()->message, "llm.thread_branch.created");

  s_.chat.fakes.threads->forkFailure = [] { throw agent::testing::FakeFailure("fork"); };
  auto failed = ThreadBranchActions::forkFromMessage(&window_, ref(), "m4");
  s_.pump();
  find<QPushButton>("llm_thread_branch_confirm")->click();
  s_.pump();
  EXPECT_EQ(s_.lastFeedback()->message, "llm.thread_branch.failed");
}

// The flag is read as the call starts, before a dialog is built, so the missing confirm button
// shows that the coroutine returned there.
TEST_F(ThreadBranchActionsTest, NothingIsAskedWhileARunGenerates) {
  s_.chat.container.read(isGeneratingProvider.notifier()).setState(true);
  auto fork = ThreadBranchActions::forkFromMessage(&window_, ref(), "m2");
  s_.pump();
  EXPECT_EQ(find<QPushButton>("llm_thread_branch_confirm"), nullptr);
}

TEST_F(ThreadBranchActionsTest, ThePickerListsUserThreadsAndSelectsTheChosenOne) {
  ASSERT_EQ(currentThread(), "t1");
  auto picker = ThreadBranchActions::showThreadPicker(&window_, ref());
  s_.pump();
  auto* current = find<QRadioButton>("llm_thread_branch_t1");
  auto* other = find<QRadioButton>("llm_thread_branch_t2");
  ASSERT_NE(current, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(current->isChecked());
  EXPECT_EQ(other->text(), "llm.thread_branch.untitled");
  other->click();
  s_.pump();
  EXPECT_EQ(currentThread(), "t2");

  // An empty answer ends the action without a dialog. The lookup would also find the first picker,
  // so a null result shows that one was deleted after its choice too.
  s_.chat.fakes.threads->userThreads["p1"] = {};
  auto none = ThreadBranchActions::showThreadPicker(&window_, ref());
  s_.pump();
  EXPECT_EQ(find<QWidget>("llm_thread_branch_picker"), nullptr);  // no thread listed

  // A failed listing is told to the user, unlike the empty one above, which ends in silence.
  s_.chat.fakes.threads->userThreadFailures = {"p1"};
  auto failed = ThreadBranchActions::showThreadPicker(&window_, ref());
  s_.pump();
  EXPECT_EQ(s_.lastFeedback()->message, "llm.thread_branch.load_failed");
}

}  // namespace
}  // namespace features::agent::conversation
