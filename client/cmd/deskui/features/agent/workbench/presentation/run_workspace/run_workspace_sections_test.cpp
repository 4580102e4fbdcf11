// The read-only sections as widgets: the tile's two layouts, the route section's states and the
// plan's actions.

#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"
#include "features/agent/workbench/presentation/run_workspace/testing/run_workspace_fixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent::run_workspace {
namespace {

using testing::RunWorkspaceHarness;

// The layout changes exactly at 600: a width of 599 is still compact with the badge outside the
// right column, while 600 is not compact and gives the badge a column 104 wide. Testing both
// neighbours catches a comparison that is off by one.
TEST(RunWorkspaceTileLayout, BadgeMovesToTheRightColumnFrom600) {
  RunWorkspaceHarness h;
  auto* tile = new RunWorkspaceTile(&h.host);
  // An empty title must not leave the tile blank; the check below expects the placeholder 未命名 in
  // its place.
  tile->setTitle({});
  tile->setBadge(QStringLiteral("已完成"));
  h.host.show();
  tile->resize(599, 80);
  h.settle();
  EXPECT_TRUE(tile->isCompact());
  EXPECT_FALSE(tile->badgeInRightColumn());
  EXPECT_EQ(tile->titleText(), QStringLiteral("未命名"));
  tile->resize(600, 80);
  h.settle();
  EXPECT_FALSE(tile->isCompact());
  EXPECT_TRUE(tile->badgeInRightColumn());
  EXPECT_EQ(tile->badgeColumnWidth(), 104);
}

// Receipts made here differ only in operationId, so that id alone tells the rows apart. The digest
// is 64 characters, the length of a SHA-256 in hex.
ExecutionRouteReceiptView receipt(const char* id) {
  ExecutionRouteReceiptView r;
  r.operationId = QString::fromLatin1(id);
  r.kind = RouteReceiptKind::local;
  r.state = RouteReceiptState::running;
  r.receiptSha256 = QString(64, QLatin1Char('a'));
  return r;
}

// Each case sets a phase, receipts, a failure and the poll limit, then checks the retry button,
// the status card and the receipt entries. Receipts stay listed during a re-read and after a
// failed read, and retry is disabled just for the first read.
TEST(RunWorkspaceRouteSection, StatesFromTheController) {
  struct Case {
    const char* name;
    ExecutionRoutePhase phase;
    bool receipts;
    std::optional<ExecutionRouteFailureCode> failure;
    bool exhausted;
    bool retryEnabled;
    QStringList cards;  // accessible names of the status cards
  } const cases[] = {
      {"first read", ExecutionRoutePhase::loading, false, {}, false, false, {"正在读取 Node Agent 权威回执"}},
      {"re-read with receipts", ExecutionRoutePhase::reconciling, true, {}, false, true, {"连接已恢复，正在只读对账"}},
      {"failed read keeps receipts", ExecutionRoutePhase::failed, true, ExecutionRouteFailureCode::protocolViolation, false,
       true, {"无法读取执行路由回执。回执完整性校验失败"}},
      {"polling paused", ExecutionRoutePhase::ready, true, {}, true, true, {"自动对账已暂停，可手动刷新"}},
      {"no routes", ExecutionRoutePhase::ready, false, {}, false, true, {"此 Run 没有托管执行路由"}},
  };
  for (const auto& c : cases) {
    RunWorkspaceHarness h;
    ExecutionRouteViewState state;
    state.phase = c.phase;
    if (c.receipts) state.routes = {receipt("op-1"), receipt("op-2")};
    state.failure = c.failure;
    state.pollLimitReached = c.exhausted;
    int reloads = 0;
    // A fresh table for each case, so that no entry opened in one case can affect the next.
    Expansions expansions;
    QWidget* section = executionRouteSection(&h.host, state, [&reloads] { ++reloads; }, &expansions);
    h.host.show();
    h.settle();
    auto* retry = section->findChild<QToolButton*>(QStringLiteral("llm_execution_routes_retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->isEnabled(), c.retryEnabled) << c.name;
    // QAbstractButton::click() does nothing on a disabled button, so the first read leaves reloads
    // at 0 and the other cases reach 1.
    retry->click();
    EXPECT_EQ(reloads, c.retryEnabled ? 1 : 0) << c.name;
    QStringList cards;
    // The search is recursive and QLabel is itself a QFrame, so labels come back too. The surface
    // property, a non-empty accessible name and the object name prefix narrow the result to status
    // cards without the receipts.
    for (auto* frame : section->findChildren<QFrame*>()) {
      if (frame->accessibleName().isEmpty() || frame->property("surface") != QStringLiteral("card") ||
          frame->objectName().startsWith(QStringLiteral("llm_execution_route_receipt_"))) {
        continue;
      }
      cards.append(frame->accessibleName());
    }
    EXPECT_EQ(cards, c.cards) << c.name;
    EXPECT_EQ(section->findChildren<CollapsibleEntry*>().size(), c.receipts ? 2 : 0) << c.name;
    // The inequality means the receipt is found exactly when the case has receipts: with receipts
    // it compares true to false, without them false to true. The id op-1 appears as op_1 in the
    // object name.
    EXPECT_NE(section->findChild<QToolButton*>(QStringLiteral("llm_execution_route_receipt_op_1")) != nullptr, !c.receipts)
        << c.name;
  }
}

TEST(RunWorkspacePlanSection, ActionsOpenTheRunsDialogs) {
  RunWorkspaceHarness h;
  QStringList opened;
  RunWorkspaceOpeners openers;
  // The prefixes in the recorded strings show which hook ran as well as the run id it was given.
  openers.openPlanRevision = [&opened](QWidget*, const QString& runId) { opened.append("history:" + runId); };
  openers.openRunGuidance = [&opened](QWidget*, const QString& runId) { opened.append("guide:" + runId); };
  RunPlan plan;
  plan.runId = QStringLiteral("run-9");
  plan.revision = 1;
  plan.nodes = {{QStringLiteral("n1"), QStringLiteral("Collect"), {}, RunPlanNodeStatus::pending,
                 RunPlanAssigneeKind::unspecified, 1}};
  Expansions expansions;
  QWidget* section = planSection(&h.host, plan, &expansions, openers);
  h.host.show();
  h.settle();
  section->findChild<QPushButton*>(QStringLiteral("llm_run_plan_history"))->click();
  section->findChild<QPushButton*>(QStringLiteral("llm_run_plan_correct"))->click();
  EXPECT_EQ(opened, (QStringList{"history:run-9", "guide:run-9"}));

  // Without a run id there is no history to open, so the button may be either absent or hidden.
  // isVisibleTo is used because this section is made after the host was shown, and isVisible would
  // be false for that reason alone.
  plan.runId.clear();
  QWidget* withoutRun = planSection(&h.host, plan, &expansions, openers);
  auto* history = withoutRun->findChild<QPushButton*>(QStringLiteral("llm_run_plan_history"));
  EXPECT_TRUE(history == nullptr || !history->isVisibleTo(withoutRun));
}

// A changed record is set on the section's own widgets: the controls a keyboard user can be on,
// kept rows and open entries stay; rows whose key went go.
TEST(RunWorkspaceSections, AChangedRecordIsSetInPlace) {
  RunWorkspaceHarness h;
  Expansions expansions;
  RunPlan plan;
  plan.runId = QStringLiteral("run-1");
  plan.revision = 1;
  plan.nodes = {{QStringLiteral("n1"), QStringLiteral("Collect"), {}, RunPlanNodeStatus::running, RunPlanAssigneeKind::unspecified, 1},
                {QStringLiteral("n2"), QStringLiteral("Report"), {}, RunPlanNodeStatus::pending, RunPlanAssigneeKind::unspecified, 2}};
  QStringList opened;
  RunWorkspaceOpeners openers;
  openers.openPlanRevision = [&opened](QWidget*, const QString& runId) { opened.append(runId); };
  auto* planView = new PlanSection(&h.host, &expansions, openers);
  planView->setRecord(plan);
  ExecutionRouteViewState routes;
  routes.phase = ExecutionRoutePhase::ready;
  routes.routes = {receipt("op-1"), receipt("op-2")};
  auto* routeView = new ExecutionRouteSection(&h.host, &expansions);
  routeView->setRecord(routes, {});
  h.host.show();
  h.settle();
  // A QPointer becomes null when its widget is deleted, so the later checks can tell a kept widget
  // from one that was made again.
  QPointer<QPushButton> history = planView->findChild<QPushButton*>(QStringLiteral("llm_run_plan_history"));
  // value(0) yields null for an empty list, which the assertion below then reports.
  QPointer<QWidget> collect = planView->findChildren<QWidget*>(QStringLiteral("llm_run_plan_node")).value(0);
  QPointer<QToolButton> retry = routeView->findChild<QToolButton*>(QStringLiteral("llm_execution_routes_retry"));
  QPointer<QToolButton> first = routeView->findChild<QToolButton*>(QStringLiteral("llm_execution_route_receipt_op_1"));
  ASSERT_TRUE(history && collect && retry && first);
  first->click();

  // The second record keeps the keys n1 and op-1 with new states and drops n2 and op-2, so
  // keeping, updating and removing rows are covered together.
  plan.runId = QStringLiteral("run-2");
  plan.nodes[0].status = RunPlanNodeStatus::succeeded;
  plan.nodes.removeLast();
  planView->setRecord(plan);
  routes.phase = ExecutionRoutePhase::reconciling;
  routes.routes.removeLast();
  routes.routes[0].state = RouteReceiptState::succeeded;
  routeView->setRecord(routes, {});
  h.settle();
  // Widgets released with deleteLater go only when this event is delivered. Without it a replaced
  // button would still look alive and a dropped row could still be counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(history.isNull());
  EXPECT_FALSE(collect.isNull());
  EXPECT_EQ(planView->findChildren<QWidget*>(QStringLiteral("llm_run_plan_node")).size(), 1);
  QStringList shown;
  for (auto* label : collect->findChildren<QLabel*>()) shown << label->text();
  EXPECT_TRUE(shown.contains(QStringLiteral("已完成"))) << shown.join(QLatin1Char('|')).toStdString();
  // The click must report run-2, so the handler has to use the current run id and not the one from
  // the first record.
  history->click();
  EXPECT_EQ(opened, QStringList{"run-2"}) << "the button opens the run shown now";
  EXPECT_FALSE(retry.isNull());
  ASSERT_FALSE(first.isNull());
  EXPECT_TRUE(first->isChecked()) << "the opened receipt stays open";
  EXPECT_EQ(routeView->findChild<QToolButton*>(QStringLiteral("llm_execution_route_receipt_op_2")), nullptr);
}

}  // namespace
}  // namespace features::agent::run_workspace
