/*
 * Tests which approval a decision reaches, and how the reply to it is read. The fixture runs the
 * coroutine against fake gateways that supply runs and approvals and record what was resolved. The
 * reading of replies is tested without the fixture, since it is a plain function. Together the
 * cases guard the rule that a decision touches the approval of the answer's own run or none.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/changeset_decision.h"

#include "core/async/wait.h"
#include "features/agent/domain/session/testing/fake_chat_gateways.h"
#include "features/agent/workbench/presentation/conversation/testing/fake_approval_resolver.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

// The thread is the one the fixture's target names; the tests vary the run id and the message the
// run produced.
RunInfo run(QString runId, QString assistantMessageId) {
  RunInfo r;
  r.runId = std::move(runId);
  r.threadId = QStringLiteral("t1");
  r.assistantMessageId = std::move(assistantMessageId);
  r.status = QStringLiteral("waiting_user");
  return r;
}

// By default the result is an approval that a decision may resolve: file changes, pending, in
// project p1. A test spoils one property at a time to show that it matters.
RunApproval approval(QString id, QString runId, RunApprovalType type = RunApprovalType::fileChanges,
                     RunApprovalStatus status = RunApprovalStatus::pending, QString projectId = QStringLiteral("p1")) {
  RunApproval a;
  a.approvalId = std::move(id);
  a.runId = std::move(runId);
  a.projectId = std::move(projectId);
  a.type = type;
  a.status = status;
  return a;
}

// The target is fixed to answer-2, so a test decides through its data whether a run for that
// message exists.
struct Decision : ::testing::Test {
  std::shared_ptr<agent::testing::FakeChatRunGateway> runs = std::make_shared<agent::testing::FakeChatRunGateway>();
  std::shared_ptr<testing::FakeApprovalResolver> resolver = std::make_shared<testing::FakeApprovalResolver>();
  ChangesetTarget target{QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("answer-2")};

  // Waits for the coroutine to finish, so a test can inspect the fakes on the next line, and an
  // exception from the coroutine surfaces here.
  void decide(bool approve) { core::async::blockingWait(resolveFileChangesetDecision(runs, resolver, target, approve)); }
};

TEST_F(Decision, ResolvesOnlyTheApprovalOfTheAnswersOwnRun) {
  // The outer braces hold the answers of the fake and the inner ones the runs in a single answer.
  runs->runListAnswers = {{run(QStringLiteral("run-1"), QStringLiteral("answer-1")),
                           run(QStringLiteral("run-2"), QStringLiteral("answer-2"))}};
  // Another run's file changes come first in the project's list; they were never reviewed here.
  runs->pendingApprovals = {approval(QStringLiteral("ap-other"), QStringLiteral("run-1")),
                            approval(QStringLiteral("ap-tool"), QStringLiteral("run-2"), RunApprovalType::toolExecution),
                            approval(QStringLiteral("ap-done"), QStringLiteral("run-2"), RunApprovalType::fileChanges,
                                     RunApprovalStatus::approved),
                            approval(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  for (const bool approve : {true, false}) {
    // Emptied for each decision, so the count below covers one decision and not the sum of both.
    resolver->calls.clear();
    decide(approve);
    // An assertion that stops the test, because the lines below index the first call.
    ASSERT_EQ(resolver->calls.size(), 1);
    EXPECT_EQ(resolver->calls[0].approvalId, QStringLiteral("ap-own"));
    EXPECT_EQ(resolver->calls[0].runId, QStringLiteral("run-2"));
    EXPECT_EQ(resolver->calls[0].projectId, QStringLiteral("p1"));
    EXPECT_EQ(resolver->calls[0].decision, approve ? RunApprovalDecision::approve : RunApprovalDecision::reject);
  }
  // Approvals were asked for by the target's project.
  EXPECT_EQ(runs->approvalListings.last(), QStringLiteral("p1"));
}

TEST(ChangesetAnswer, FollowsTheAnswerForTheChosenApprovalOnly) {
  RunApproval chosen = approval(QStringLiteral("ap-1"), QStringLiteral("run-1"));
  // The count known before the decision. It differs from the 3 used in the replies, so the result
  // shows which of the two was taken.
  chosen.fileChanges = RunFileChangesApprovalDetails{.totalFiles = 4};
  // Without a file count the reply carries no file details at all, which is the case that makes
  // the chosen approval's count apply.
  const auto answered = [](const char* id, RunApprovalStatus status, std::optional<int> files = std::nullopt) {
    RunApproval a = approval(QString::fromLatin1(id), QStringLiteral("run-1"), RunApprovalType::fileChanges, status);
    if (files) a.fileChanges = RunFileChangesApprovalDetails{.totalFiles = *files};
    return a;
  };
  // Empty braces as the expectation stand for the default answer: unconfirmed and no count. The
  // rejected status appears twice, since its meaning depends on what was asked.
  const struct {
    const char* name;
    RunApproval answer;
    bool approve;
    ChangesetAnswer expected;
  } cases[] = {
      {"applied, counted by the answer", answered("ap-1", RunApprovalStatus::approved, 3), true, {ChangesetOutcome::applied, 3}},
      {"applied, counted by the approval", answered("ap-1", RunApprovalStatus::approved), true, {ChangesetOutcome::applied, 4}},
      {"still applying", answered("ap-1", RunApprovalStatus::approving), true, {ChangesetOutcome::applying, std::nullopt}},
      {"rejected after an approval", answered("ap-1", RunApprovalStatus::rejected), true, {ChangesetOutcome::notApplied, std::nullopt}},
      {"cancelled", answered("ap-1", RunApprovalStatus::cancelled), false, {ChangesetOutcome::notApplied, std::nullopt}},
      {"rejected as asked", answered("ap-1", RunApprovalStatus::rejected), false, {ChangesetOutcome::discarded, std::nullopt}},
      {"still pending", answered("ap-1", RunApprovalStatus::pending), true, {}},
      {"another approval", answered("ap-2", RunApprovalStatus::approved, 3), true, {}},
      {"no approval at all", RunApproval{}, true, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(changesetAnswer(chosen, c.answer, c.approve), c.expected) << c.name;
}

TEST_F(Decision, RefusesWithoutAMatchingPendingApproval) {
  // Each row breaks a different link: the approval's run, the answer's run, the project, or the
  // existence of any approval.
  const struct {
    const char* name;
    QList<RunInfo> threadRuns;
    QList<RunApproval> pending;
  } cases[] = {
      {"only another run's approval", {run(QStringLiteral("run-2"), QStringLiteral("answer-2"))},
       {approval(QStringLiteral("ap-other"), QStringLiteral("run-1"))}},
      {"the answer's run is unknown", {run(QStringLiteral("run-1"), QStringLiteral("answer-1"))},
       {approval(QStringLiteral("ap-1"), QStringLiteral("run-1"))}},
      {"own run, other project", {run(QStringLiteral("run-2"), QStringLiteral("answer-2"))},
       {approval(QStringLiteral("ap-x"), QStringLiteral("run-2"), RunApprovalType::fileChanges,
                 RunApprovalStatus::pending, QStringLiteral("p9"))}},
      {"nothing pending", {run(QStringLiteral("run-2"), QStringLiteral("answer-2"))}, {}},
  };
  for (const auto& c : cases) {
    // The fakes are shared by the rows, so the run list, its call counter and the approvals are
    // all set anew for each one.
    runs->runListAnswers = {c.threadRuns};
    runs->listRunsCalls = 0;
    runs->pendingApprovals = c.pending;
    EXPECT_THROW(decide(true), PendingFileChangesApprovalNotFound) << c.name;
  }
  // Checked after the loop: in none of the rows did a decision reach the resolver.
  EXPECT_TRUE(resolver->calls.isEmpty());
}

TEST_F(Decision, ResolverFailureReachesTheCaller) {
  runs->runListAnswers = {{run(QStringLiteral("run-2"), QStringLiteral("answer-2"))}};
  runs->pendingApprovals = {approval(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  // Run and approval match here, so the lookup succeeds and the error comes from the resolver
  // itself.
  resolver->failure = [] { throw std::runtime_error("refused"); };
  EXPECT_THROW(decide(false), std::runtime_error);
}

}  // namespace
}  // namespace features::agent::conversation
