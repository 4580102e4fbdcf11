#include "features/agent/workbench/presentation/conversation/file_changes/changeset_decision.h"

#include "core/async/wait.h"
#include "features/agent/domain/session/testing/fake_chat_gateways.h"
#include "features/agent/workbench/presentation/conversation/testing/fake_approval_resolver.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

RunInfo run(QString runId, QString assistantMessageId) {
  RunInfo r;
  r.runId = std::move(runId);
  r.threadId = QStringLiteral("t1");
  r.assistantMessageId = std::move(assistantMessageId);
  r.status = QStringLiteral("waiting_user");
  return r;
}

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

struct Decision : ::testing::Test {
  std::shared_ptr<agent::testing::FakeChatRunGateway> runs = std::make_shared<agent::testing::FakeChatRunGateway>();
  std::shared_ptr<testing::FakeApprovalResolver> resolver = std::make_shared<testing::FakeApprovalResolver>();
  ChangesetTarget target{QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("answer-2")};

  void decide(bool approve) { core::async::blockingWait(resolveFileChangesetDecision(runs, resolver, target, approve)); }
};

TEST_F(Decision, ResolvesOnlyTheApprovalOfTheAnswersOwnRun) {
  runs->runListAnswers = {{run(QStringLiteral("run-1"), QStringLiteral("answer-1")),
                           run(QStringLiteral("run-2"), QStringLiteral("answer-2"))}};
  // Another run's file changes come first in the project's list; they were never reviewed here.
  runs->pendingApprovals = {approval(QStringLiteral("ap-other"), QStringLiteral("run-1")),
                            approval(QStringLiteral("ap-tool"), QStringLiteral("run-2"), RunApprovalType::toolExecution),
                            approval(QStringLiteral("ap-done"), QStringLiteral("run-2"), RunApprovalType::fileChanges,
                                     RunApprovalStatus::approved),
                            approval(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  for (const bool approve : {true, false}) {
    resolver->calls.clear();
    decide(approve);
    ASSERT_EQ(resolver->calls.size(), 1);
    EXPECT_EQ(resolver->calls[0].approvalId, QStringLiteral("ap-own"));
    EXPECT_EQ(resolver->calls[0].runId, QStringLiteral("run-2"));
    EXPECT_EQ(resolver->calls[0].projectId, QStringLiteral("p1"));
    EXPECT_EQ(resolver->calls[0].decision, approve ? RunApprovalDecision::approve : RunApprovalDecision::reject);
  }
  EXPECT_EQ(runs->approvalListings.last(), QStringLiteral("p1"));
}

TEST_F(Decision, RefusesWithoutAMatchingPendingApproval) {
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
    runs->runListAnswers = {c.threadRuns};
    runs->listRunsCalls = 0;
    runs->pendingApprovals = c.pending;
    EXPECT_THROW(decide(true), PendingFileChangesApprovalNotFound) << c.name;
  }
  EXPECT_TRUE(resolver->calls.isEmpty());
}

TEST_F(Decision, ResolverFailureReachesTheCaller) {
  runs->runListAnswers = {{run(QStringLiteral("run-2"), QStringLiteral("answer-2"))}};
  runs->pendingApprovals = {approval(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  resolver->failure = [] { throw std::runtime_error("refused"); };
  EXPECT_THROW(decide(false), std::runtime_error);
}

}  // namespace
}  // namespace features::agent::conversation
