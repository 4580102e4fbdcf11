/*
 * Drives the thread branch controller through a chat session built on fakes and checks the
 * selection, the busy state, the pending ledger and the calls the fakes recorded. The fixture
 * loads two projects and shows thread a1, and most tests start from there. Failure hooks make a
 * fake throw, and gates hold an answer back so that a test can act while an operation is in
 * flight. Retries are judged by comparing the request ids of successive calls.
 */
#include "features/agent/domain/session/thread_branch_controller.h"

#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_list_providers.h"
#include "features/agent/domain/session/testing/chat_session_fixture.h"

#include <gtest/gtest.h>

namespace features::agent {
namespace {

using testing::ChatSession;
using testing::FakeFailure;

// The title becomes "Project a" for id "a", which the fork test expects to be sent along.
ChatProject project(const QString& id) {
  ChatProject p;
  p.id = id;
  p.title = "Project " + id;
  p.isDefaultTitle = false;
  return p;
}

// The defaults pass every guard: version 3 is above zero, and an active user thread without a
// parent qualifies as a replacement. Tests change single fields to fail one condition.
ChatThread thread(const QString& projectId, const QString& id, int messages = 0) {
  return ChatThread{.threadId = id,
                    .projectId = projectId,
                    .isUserThread = true,
                    .version = 3,
                    .messageCount = messages,
                    .lifecycle = ThreadLifecycle::active};
}

class ThreadBranchTest : public ::testing::Test {
 protected:
  // Project "a" shows thread a1; project "b" exists beside it.
  void SetUp() override {
    s.fakes.projects->pages = {ProjectPage{.projects = {{project("a"), "a"}, {project("b"), "b"}}}};
    s.fakes.threads->userThreads.insert("a", {thread("a", "a1", 4)});
    // The forked thread must belong to the project that is shown, or selectThread would refuse it
    // as invalidIdentity.
    s.fakes.threads->projectOfFork = "a";
    core::async::blockingWait(s.container.read(projectListProvider.future()));
    s.settle();
    // A fatal failure in SetUp keeps the test body from running, so no test starts from another
    // selection.
    ASSERT_EQ(current().threadId, "a1");
  }
  // Without a current project this gives an empty one, so a comparison fails instead of an empty
  // optional being read.
  ChatProject current() { return currentProjectValue(s.container.read(currentProjectProvider)).value_or(ChatProject{}); }
  ThreadBranchController& controller() { return s.container.read(threadBranchControllerProvider.notifier()); }
  bool busy() { return s.container.read(threadBranchControllerProvider); }
  QList<ThreadLifecyclePendingReconciliation> ledger() {
    return s.container.read(threadLifecyclePendingReconciliationsProvider).entries;
  }
  // Blocks until the action has ended; a failure thrown by the gateway fake comes out here.
  std::optional<ThreadLifecycleMutationResult> mutate(const ChatThread& t, ThreadLifecycleAction action) {
    return core::async::blockingWait(controller().mutateLifecycle(t, action, "New task"));
  }

  ChatSession s;
};

TEST_F(ThreadBranchTest, SelectionChecksIdentityAndProjectList) {
  ChatThread archived = thread("a", "old");
  archived.lifecycle = ThreadLifecycle::archived;
  ChatThread deleted = thread("a", "gone");
  deleted.lifecycle = ThreadLifecycle::deleted;
  struct Case {
    QString projectId;
    ChatThread thread;
    ThreadSelectionResult expected;
  };
  // Each row breaks one condition. The first has an empty project id on both sides, so only the
  // check for emptiness can refuse it; the last is consistent in itself and fails because the list
  // has no such project.
  const QList<Case> cases{
      {"", thread("", "t"), ThreadSelectionResult::invalidIdentity},
      {"a", thread("a", ""), ThreadSelectionResult::invalidIdentity},
      {"a", thread("b", "t"), ThreadSelectionResult::invalidIdentity},
      {"a", archived, ThreadSelectionResult::invalidIdentity},
      {"a", deleted, ThreadSelectionResult::invalidIdentity},
      {"unknown", thread("unknown", "t"), ThreadSelectionResult::projectUnavailable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controller().selectThread(c.projectId, c.thread), c.expected) << c.thread.threadId.toStdString();
    // A refusal must leave the selection untouched, so a1 is checked after every row.
    EXPECT_EQ(current().threadId, "a1");
  }

  // Belongs to the project that is not shown, so selecting it has to switch the project as well as
  // the thread.
  ChatThread chosen = thread("b", "b7", 9);
  chosen.totalTokens = 120;
  chosen.lastMessageAt = QDateTime::fromSecsSinceEpoch(5000, Qt::UTC);
  EXPECT_EQ(controller().selectThread("b", chosen), ThreadSelectionResult::selected);
  EXPECT_EQ(current().id, "b");
  EXPECT_EQ(current().threadId, "b7");
  EXPECT_EQ(current().messageCount, 9);
  EXPECT_EQ(current().totalTokens, 120);
  EXPECT_EQ(current().lastMessageAt, chosen.lastMessageAt);
  // The chosen thread has no update time, so the clock's present time is used.
  EXPECT_EQ(current().updatedAt, s.clock.now().toLocalTime());
  // Project b is still second in the list: the upsert changed it in place.
  EXPECT_EQ(s.container.read(projectListProvider).requireValue()[1].threadId, "b7");
}

// Uses no fixture, because SetUp would load the project list that has to be absent here.
TEST(ThreadBranchSelection, WithoutALoadedProjectListTheProjectIsUnavailable) {
  ChatSession s;
  // Holds the project listing back, so the list has no value when the selection is tried.
  s.fakes.projects->listGate.hold();
  auto& controller = s.container.read(threadBranchControllerProvider.notifier());
  EXPECT_EQ(controller.selectThread("a", thread("a", "t")), ThreadSelectionResult::projectUnavailable);
  s.fakes.projects->listGate.release();
  s.settle();
}

TEST_F(ThreadBranchTest, CreatingATaskReusesItsRequestIdUntilTheNodeAgentCreatedIt) {
  s.fakes.threads->createFailure = [] { throw FakeFailure("timeout"); };
  // The untrimmed title shows that the key is built from the trimmed one: the next call passes
  // "Plan" and must find the same id.
  EXPECT_THROW(core::async::blockingWait(controller().createRootThread(project("a"), "  Plan  ")), FakeFailure);
  EXPECT_FALSE(busy());
  s.fakes.threads->createFailure = nullptr;
  const auto created = core::async::blockingWait(controller().createRootThread(project("a"), "Plan"));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->threadId, "new-thread-1");
  EXPECT_EQ(current().threadId, "new-thread-1");
  // The second call succeeded and dropped the id, so this third one, with the same project and
  // title, must send a new id.
  core::async::blockingWait(controller().createRootThread(project("a"), "Plan"));
  const QStringList ids = s.fakes.threads->createRequestIds;
  ASSERT_EQ(ids.size(), 3);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  // An empty project id is stopped by the guard and gives none.
  EXPECT_FALSE(core::async::blockingWait(controller().createRootThread(ChatProject{}, "Plan")));
}

// The run catalogue was read before the thread existed: it is read again, so the new thread has
// a run list.
TEST_F(ThreadBranchTest, ANewThreadGetsItsRunList) {
  // Keeps the run list provider listened to while the thread changes.
  auto follow = s.container.listen(currentRunListAuthorityProvider, [](const auto&) {});
  s.settle();
  ASSERT_TRUE(s.container.read(currentRunListAuthorityProvider).has_value());
  // Has the id that the fake gives to its first created thread, so a new reading of the threads
  // will contain it.
  s.fakes.threads->userThreads["a"].append(thread("a", "new-thread-1"));
  const auto created = core::async::blockingWait(controller().createRootThread(project("a"), "Plan"));
  ASSERT_TRUE(created);
  s.settle();
  const auto authority = s.container.read(currentRunListAuthorityProvider);
  ASSERT_TRUE(authority.has_value());
  EXPECT_EQ(authority->threadId, "new-thread-1");
}

TEST_F(ThreadBranchTest, ArchivingTheCurrentThreadSelectsAReplacement) {
  ChatThread child = thread("a", "child");
  child.parentThreadId = "a1";
  ChatThread archived = thread("a", "archived");
  archived.lifecycle = ThreadLifecycle::archived;
  ChatThread agentThread = thread("a", "agent");
  agentThread.isUserThread = false;
  struct Case {
    const char* name;
    QList<ChatThread> listed;
    QString expected;
  };
  // In the first row a1 is the affected thread and child has a parent, which leaves a2. In the
  // second each thread fails a different condition, so a new one must be created.
  const QList<Case> cases{
      {"another active task", {thread("a", "a1"), child, thread("a", "a2")}, "a2"},
      {"no other candidate", {thread("a", "a1"), child, archived, agentThread, thread("b", "foreign")}, "new-thread-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own session, since archiving moves the selection away from a1.
    ChatSession fresh;
    fresh.fakes.projects->pages = {ProjectPage{.projects = {{project("a"), "a"}}}};
    fresh.fakes.threads->userThreads.insert("a", {thread("a", "a1")});
    core::async::blockingWait(fresh.container.read(projectListProvider.future()));
    fresh.settle();
    // Set only after loading, so that a1 is the shown thread before the listing of the row takes
    // its place.
    fresh.fakes.threads->userThreads.insert("a", c.listed);
    auto& controller = fresh.container.read(threadBranchControllerProvider.notifier());
    const auto result =
        core::async::blockingWait(controller.mutateLifecycle(thread("a", "a1"), ThreadLifecycleAction::archive, "New task"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->reconciliation, ThreadLifecycleReconciliation::reconciled);
    EXPECT_EQ(currentProjectValue(fresh.container.read(currentProjectProvider))->threadId, c.expected);
    if (c.expected.startsWith("new-thread")) {
      // One creation is enough: the replacement is asked for once.
      EXPECT_EQ(fresh.fakes.threads->createRequestIds.size(), 1);
    }
  }
}

TEST_F(ThreadBranchTest, OnlyArchiveAndDeleteOfTheCurrentThreadMoveTheSelection) {
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1"), thread("a", "a2")});
  // These four actions have no replacement step, so they reconcile with a1 still shown.
  for (auto action : {ThreadLifecycleAction::pin, ThreadLifecycleAction::unpin, ThreadLifecycleAction::unarchive,
                      ThreadLifecycleAction::restore}) {
    const auto result = mutate(thread("a", "a1"), action);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->reconciliation, ThreadLifecycleReconciliation::reconciled);
    EXPECT_EQ(current().threadId, "a1");
  }
  // Deletes a thread that is not shown, so the selection stays. The fake still lists a2 as active
  // afterwards, which lets the next deletion choose it.
  mutate(thread("a", "a2"), ThreadLifecycleAction::deleteThread);
  EXPECT_EQ(current().threadId, "a1");
  mutate(thread("a", "a1"), ThreadLifecycleAction::deleteThread);
  EXPECT_EQ(current().threadId, "a2");
  // Four actions in the loop and two deletions make six calls.
  ASSERT_EQ(s.fakes.threads->lifecycleCalls.size(), 6);
  EXPECT_EQ(s.fakes.threads->lifecycleCalls[0].expectedVersion, 3);
  EXPECT_EQ(s.fakes.threads->lifecycleCalls[0].action, ThreadLifecycleAction::pin);
}

TEST_F(ThreadBranchTest, GuardsAnswerNoneWithoutACall) {
  ChatThread unversioned = thread("a", "a1");
  unversioned.version = 0;
  // The first three calls each fail a different part of the guard in mutateLifecycle: the version,
  // the thread id and the action.
  EXPECT_FALSE(mutate(unversioned, ThreadLifecycleAction::archive));
  EXPECT_FALSE(mutate(thread("a", ""), ThreadLifecycleAction::archive));
  EXPECT_FALSE(mutate(thread("a", "a1"), ThreadLifecycleAction::unspecified));
  // Blank text is trimmed to nothing, and the guards test the trimmed value.
  EXPECT_FALSE(core::async::blockingWait(controller().renameThread(thread("a", "a1"), "   ")));
  EXPECT_FALSE(core::async::blockingWait(controller().renameThread(unversioned, "Name")));
  EXPECT_FALSE(core::async::blockingWait(controller().forkCurrentThreadAtMessage("  ")));
  EXPECT_TRUE(s.fakes.threads->lifecycleCalls.isEmpty());
  EXPECT_TRUE(s.fakes.threads->renames.isEmpty());
  EXPECT_TRUE(s.fakes.threads->forks.isEmpty());

  // One guarded operation at a time; selection is not guarded.
  s.fakes.threads->forkGate.hold();
  // Runs up to the held gate and stays there with busy set. The arguments of the guarded calls
  // below are valid, so only busy can refuse them.
  auto fork = controller().forkCurrentThreadAtMessage("m1");
  s.settle();
  EXPECT_TRUE(busy());
  EXPECT_FALSE(mutate(thread("a", "a1"), ThreadLifecycleAction::pin));
  EXPECT_FALSE(core::async::blockingWait(controller().renameThread(thread("a", "a1"), "Name")));
  EXPECT_FALSE(core::async::blockingWait(controller().createRootThread(project("a"), "Plan")));
  // Selects a1 again, so the fork still finds the selection it started from when the gate opens.
  EXPECT_EQ(controller().selectThread("a", thread("a", "a1")), ThreadSelectionResult::selected);
  s.fakes.threads->forkGate.release();
  core::async::blockingWait(fork);
  EXPECT_FALSE(busy());
}

TEST_F(ThreadBranchTest, RenameSendsTheTrimmedTitleAndVersion) {
  const auto renamed = core::async::blockingWait(controller().renameThread(thread("a", "a1"), "  Named  "));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->title, "Named");
  EXPECT_EQ(s.fakes.threads->renames, (QList<std::pair<QString, QString>>{{"a1", "Named"}}));
  // Renaming the shown thread does not move the selection.
  EXPECT_EQ(current().threadId, "a1");
  s.fakes.threads->renameFailure = [] { throw FakeFailure("conflict"); };
  // The failure reaches the caller, and busy must be cleared on that way out too.
  EXPECT_THROW(core::async::blockingWait(controller().renameThread(thread("a", "a1"), "Again")), FakeFailure);
  EXPECT_FALSE(busy());
}

TEST_F(ThreadBranchTest, ForkSelectsTheNewThreadOnlyWhenTheSelectionStayed) {
  const auto forked = core::async::blockingWait(controller().forkCurrentThreadAtMessage(" m1 "));
  ASSERT_TRUE(forked);
  EXPECT_EQ(forked->threadId, "fork-1");
  EXPECT_EQ(current().threadId, "fork-1");
  const auto& sent = s.fakes.threads->forks[0];
  EXPECT_EQ(sent.sourceThreadId, "a1");
  EXPECT_EQ(sent.throughMessageId, "m1");
  // The fork is sent with the title of the project, not one of the thread.
  EXPECT_EQ(sent.title, "Project a");

  s.fakes.threads->forkGate.hold();
  auto pending = controller().forkCurrentThreadAtMessage("m2");
  s.settle();
  // Moves the user to another project while the fork from fork-1 is in flight.
  ASSERT_EQ(controller().selectThread("b", thread("b", "b1")), ThreadSelectionResult::selected);
  s.fakes.threads->forkGate.release();
  // The answer is none although the fork succeeded, and b1 stays selected.
  EXPECT_FALSE(core::async::blockingWait(pending));
  EXPECT_EQ(s.fakes.threads->forks.size(), 2);
  EXPECT_EQ(current().threadId, "b1");
}

TEST_F(ThreadBranchTest, ForkFailureReusesTheRequestId) {
  s.fakes.threads->forkFailure = [] { throw FakeFailure("lost"); };
  // The failed fork leaves a1 selected, so the second call builds the same key from a1 and m1.
  EXPECT_THROW(core::async::blockingWait(controller().forkCurrentThreadAtMessage("m1")), FakeFailure);
  EXPECT_FALSE(busy());
  s.fakes.threads->forkFailure = nullptr;
  core::async::blockingWait(controller().forkCurrentThreadAtMessage("m1"));
  // The fake records the failed call as well, which makes both ids available for comparison.
  ASSERT_EQ(s.fakes.threads->forks.size(), 2);
  EXPECT_EQ(s.fakes.threads->forks[0].requestId, s.fakes.threads->forks[1].requestId);
}

// A failure in the gateway half is thrown to the caller, unlike one in the local half, which is
// reported as pending.
TEST_F(ThreadBranchTest, ANodeAgentRefusalRecordsNothingAndKeepsTheRequestId) {
  s.fakes.threads->lifecycleFailure = [] { throw FakeFailure("unavailable"); };
  EXPECT_THROW(mutate(thread("a", "a1"), ThreadLifecycleAction::archive), FakeFailure);
  EXPECT_FALSE(busy());
  EXPECT_TRUE(ledger().isEmpty());
  s.fakes.threads->lifecycleFailure = nullptr;
  // Gives the repeated action a replacement to find, so that its local half succeeds.
  s.fakes.threads->userThreads.insert("a", {thread("a", "a1"), thread("a", "a2")});
  mutate(thread("a", "a1"), ThreadLifecycleAction::archive);
  const auto& calls = s.fakes.threads->lifecycleCalls;
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].requestId, calls[1].requestId);
  EXPECT_EQ(current().threadId, "a2");
}

TEST_F(ThreadBranchTest, AFailedLocalHalfIsPendingAndItsRetryRepeatsOnlyTheLocalHalf) {
  int ledgerPublications = 0;
  auto follow = s.container.listen(threadLifecyclePendingReconciliationsProvider,
                                   [&](const auto&) { ++ledgerPublications; });
  // Makes the listing of project a's threads fail after the archive has been accepted, so only the
  // local half breaks.
  s.fakes.threads->userThreadFailures = {"a"};
  const auto first = mutate(thread("a", "a1"), ThreadLifecycleAction::archive);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->reconciliation, ThreadLifecycleReconciliation::pending);
  EXPECT_FALSE(busy());
  ASSERT_EQ(ledger().size(), 1);
  const ThreadLifecyclePendingReconciliation entry = ledger()[0];
  // The archive action has the number 1, and the key is the thread id, the separator and that
  // number.
  EXPECT_EQ(entry.identity(), QString("a1") + QChar(u'\0') + "1");
  EXPECT_EQ(entry.committedSequence, 1);
  EXPECT_EQ(entry.replacementTitle, "New task");

  // A second failure keeps it pending under an equal entry.
  const auto second = core::async::blockingWait(controller().retryLifecycleReconciliation(entry));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->reconciliation, ThreadLifecycleReconciliation::pending);
  EXPECT_EQ(ledger(), QList{entry});
  // One publication for each of the two puts, although the second entry equals the first.
  EXPECT_EQ(ledgerPublications, 2);

  ThreadLifecyclePendingReconciliation other = entry;
  // The identity still matches but the held entry has sequence 1, so the retry is refused without
  // trying anything.
  other.committedSequence = 2;
  EXPECT_FALSE(core::async::blockingWait(controller().retryLifecycleReconciliation(other)));

  s.fakes.threads->userThreadFailures.clear();
  s.fakes.threads->userThreads.insert("a", {thread("a", "a2")});
  const auto retried = core::async::blockingWait(controller().retryLifecycleReconciliation(entry));
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->reconciliation, ThreadLifecycleReconciliation::reconciled);
  EXPECT_TRUE(ledger().isEmpty());
  EXPECT_EQ(current().threadId, "a2");
  // Three attempts reached the local half, yet the gateway was asked to archive only once.
  EXPECT_EQ(s.fakes.threads->lifecycleCalls.size(), 1);
  // The entry left the ledger when it was reconciled, so the same retry now gives none.
  EXPECT_FALSE(core::async::blockingWait(controller().retryLifecycleReconciliation(entry)));

  // After reconciling, the same action is a new mutation with a new request id.
  mutate(thread("a", "a1"), ThreadLifecycleAction::archive);
  ASSERT_EQ(s.fakes.threads->lifecycleCalls.size(), 2);
  EXPECT_NE(s.fakes.threads->lifecycleCalls[0].requestId, s.fakes.threads->lifecycleCalls[1].requestId);
}

TEST_F(ThreadBranchTest, AReplacementThatCannotBeSelectedMakesTheActionPending) {
  // The project is gone from the list while it is still shown: its new replacement thread
  // cannot be selected.
  s.fakes.projects->pages = {ProjectPage{}};
  core::async::blockingWait(s.container.read(projectListProvider.notifier()).refresh());
  s.settle();
  // Shows project a again without putting it back into the list, which selectThread searches.
  s.container.read(currentProjectProvider.notifier()).setProject(project("a").copyWith({.threadId = "a1"}));
  // With no thread listed the controller must create the replacement, and only selecting it fails.
  s.fakes.threads->userThreads.insert("a", {});
  const auto result = mutate(thread("a", "a1"), ThreadLifecycleAction::deleteThread);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->reconciliation, ThreadLifecycleReconciliation::pending);
  ASSERT_EQ(ledger().size(), 1);
  EXPECT_EQ(ledger()[0].action, ThreadLifecycleAction::deleteThread);

  // The retry creates the replacement under the same request id.
  core::async::blockingWait(controller().retryLifecycleReconciliation(ledger()[0]));
  const QStringList ids = s.fakes.threads->createRequestIds;
  ASSERT_EQ(ids.size(), 2);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_EQ(s.fakes.threads->lifecycleCalls.size(), 1);
}

}  // namespace
}  // namespace features::agent
