/*
 * Presents the plan revisions of one run in a dialog and turns the revision enums into translated
 * labels. showRunPlanRevisionDialog() wraps a PlanRevisionHistoryView in a responsive dialog and
 * suspends until that dialog finishes. The view rebuilds its column from the run's history
 * provider as an error line, a progress ring, an empty note or a scrolled list of tiles. The tiles
 * get their author, source and status wording from the three label functions, which fall back to
 * one shared "unknown" text.
 */
#include "features/llm/presentation/run_workspace/plan_revision_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/llm/domain/session/chat_session_gateways.h"
#include "features/llm/domain/session/run_workspace_providers.h"
#include "features/llm/presentation/run_workspace/dialog_parts.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace features::llm {
namespace parts = settings_parts;
namespace {

// Keys are plain ASCII, but the fallbacks hold Chinese text and must be decoded as UTF-8; Latin-1
// would garble them.
QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLabel* centred(QWidget* parent, const QString& line, const char* tone = "secondary") {
  auto* label = parts::textLabel(parent, core::theme::TextRole::bodyMedium, tone);
  label->setText(line);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// Lays out one revision from top to bottom: number and status chip, author and source, then the
// rationale and the reconciliation summary. The last two are trimmed first and get no label when
// blank, so a tile has between two and four rows.
QWidget* revisionTile(QWidget* parent, const RunPlanRevisionSummary& revision) {
  auto* tile = new QWidget(parent);
  // The revision number is part of the object name, so revision 3 is found as
  // "llm_run_plan_revision_3".
  tile->setObjectName(QStringLiteral("llm_run_plan_revision_%1").arg(revision.revision));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(4, 8, 4, 8);
  column->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* number = parts::textLabel(tile, core::theme::TextRole::titleSmall);
  number->setText(text(tile, "llm.run_plan.revision_number", "第 {revision} 版",
                       {{QStringLiteral("revision"), revision.revision}}));
  head->addWidget(number);
  auto* status = parts::chip(tile);
  core::widgets::setPlainText(status, planReconciliationLabel(tile, revision.reconciliation.status));
  head->addWidget(status);
  // The stretch takes the spare width, which keeps the number and the chip together at the leading
  // edge.
  head->addStretch(1);
  column->addLayout(head);
  auto* who = parts::textLabel(tile, core::theme::TextRole::bodySmall, "secondary");
  who->setText(planRevisionAuthorLabel(tile, revision.authorKind) + QStringLiteral(" · ") +
               planRevisionSourceLabel(tile, revision.source));
  column->addWidget(who);
  const QString rationale = core::utils::trimmed(revision.rationale);
  if (!rationale.isEmpty()) {
    auto* line = parts::textLabel(tile, core::theme::TextRole::bodyMedium);
    line->setObjectName(QStringLiteral("llm_run_plan_revision_rationale"));
    line->setText(rationale);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  const QString summary = core::utils::trimmed(revision.reconciliation.summary);
  if (!summary.isEmpty()) {
    auto* line = parts::textLabel(tile, core::theme::TextRole::bodySmall, "muted");
    line->setObjectName(QStringLiteral("llm_run_plan_revision_summary"));
    line->setText(summary);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  return tile;
}

}  // namespace

// A value without a case of its own leaves the switch through default and gets the "unknown" text,
// so a newly added source still yields a label until it has a case here.
QString planRevisionSourceLabel(const QWidget* c, RunPlanRevisionSource source) {
  switch (source) {
    case RunPlanRevisionSource::initialPlanning: return text(c, "llm.run_plan.source.initial", "初始规划");
    case RunPlanRevisionSource::userGuidance: return text(c, "llm.run_plan.source.user_guidance", "用户纠正");
    case RunPlanRevisionSource::goalUpdate: return text(c, "llm.run_plan.source.goal_update", "目标更新");
    case RunPlanRevisionSource::parentGuidance: return text(c, "llm.run_plan.source.parent_guidance", "父 Agent 指导");
    case RunPlanRevisionSource::childReport: return text(c, "llm.run_plan.source.child_report", "子 Agent 回报");
    case RunPlanRevisionSource::collaboratorReport:
      return text(c, "llm.run_plan.source.collaborator_report", "协作会话回报");
    case RunPlanRevisionSource::permissionChange: return text(c, "llm.run_plan.source.permission_change", "权限变化");
    case RunPlanRevisionSource::approvalDecision: return text(c, "llm.run_plan.source.approval", "审批结果");
    case RunPlanRevisionSource::providerChange: return text(c, "llm.run_plan.source.provider", "执行能力变化");
    case RunPlanRevisionSource::checkpoint: return text(c, "llm.run_plan.source.checkpoint", "检查点恢复");
    case RunPlanRevisionSource::toolResult: return text(c, "llm.run_plan.source.result", "执行结果");
    case RunPlanRevisionSource::recovery: return text(c, "llm.run_plan.source.recovery", "恢复对账");
    default: break;
  }
  return text(c, "common.unknown", "未知");
}

QString planRevisionAuthorLabel(const QWidget* c, RunPlanRevisionAuthorKind author) {
  switch (author) {
    case RunPlanRevisionAuthorKind::user: return text(c, "llm.run_plan.author.user", "用户");
    case RunPlanRevisionAuthorKind::currentAgent: return text(c, "llm.run_plan.author.current_agent", "当前智能体");
    case RunPlanRevisionAuthorKind::parentAgent: return text(c, "llm.run_plan.author.parent_agent", "父 Agent");
    case RunPlanRevisionAuthorKind::childAgent: return text(c, "llm.run_plan.author.child_agent", "子 Agent");
    case RunPlanRevisionAuthorKind::collaborator: return text(c, "llm.run_plan.author.collaborator", "协作会话");
    case RunPlanRevisionAuthorKind::hostPolicy: return text(c, "llm.run_plan.author.host_policy", "安全策略");
    case RunPlanRevisionAuthorKind::recovery: return text(c, "llm.run_plan.author.recovery", "恢复流程");
    default: break;
  }
  return text(c, "common.unknown", "未知");
}

// Words the state of the plan after reconciliation for the chip in a tile's head row. As with
// sources and authors, a status without a case reads as unknown.
QString planReconciliationLabel(const QWidget* c, RunPlanReconciliationStatus status) {
  switch (status) {
    case RunPlanReconciliationStatus::current: return text(c, "llm.run_plan.reconciliation.current", "当前有效");
    case RunPlanReconciliationStatus::stale: return text(c, "llm.run_plan.reconciliation.stale", "需要复核");
    case RunPlanReconciliationStatus::revising: return text(c, "llm.run_plan.reconciliation.revising", "正在修订");
    case RunPlanReconciliationStatus::recovered: return text(c, "llm.run_plan.reconciliation.recovered", "已恢复");
    case RunPlanReconciliationStatus::interrupted:
      return text(c, "llm.run_plan.reconciliation.interrupted", "已中断");
    default: break;
  }
  return text(c, "common.unknown", "未知");
}

PlanRevisionHistoryView::PlanRevisionHistoryView(QString runId, QWidget* parent)
    : ConsumerWidget(parent), runId_(std::move(runId)) {
  setObjectName(QStringLiteral("llm_run_plan_history"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
}

// Rebuilds the whole column from the current state of the history. The translation table is
// watched with its value dropped, because the labels look it up through their widget; the watch
// ties this view to language changes.
void PlanRevisionHistoryView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto history = watch(runPlanRevisionHistoryProvider(runId_));
  // Clearing comes before the branches, as each of them adds its own widget and then leaves;
  // otherwise a ring would stay above the list that replaces it.
  parts::clearLayout(column_);
  // The error is tested before the value, so a history in error shows the message and no rows.
  if (history.hasError()) {
    const auto gateways = read(chatSessionGatewaysProvider);
    column_->addWidget(centred(this, gateways.failures->publicMessage(history.error()->exception), "error"));
    return;
  }
  // Neither an error nor a value means the list is still on its way.
  if (!history.hasValue()) {
    auto* ring = new core::widgets::ProgressRing(28, false, this);
    column_->addWidget(ring, 0, Qt::AlignCenter);
    return;
  }
  // Requiring the value is valid here because both earlier branches have returned. The reference
  // points into the local history, which lives until the end of this method.
  const auto& revisions = history.requireValue();
  if (revisions.isEmpty()) {
    auto* empty = centred(this, text(this, "llm.run_plan.history_empty", "暂无计划修订记录"));
    empty->setObjectName(QStringLiteral("llm_run_plan_history_empty"));
    column_->addWidget(empty);
    return;
  }
  // The callback captures the revisions by reference, so it has to run before updateView() returns
  // and must not be stored for later.
  column_->addWidget(dialog_parts::scrolledRows(this, 0, [&revisions](QWidget* list, QVBoxLayout* rows) {
    for (int i = 0; i < revisions.size(); ++i) {
      // Rules go between tiles, not around them: three revisions get two rules, and a single one
      // gets none.
      if (i > 0) {
        rows->addWidget(dialog_parts::outlineRule(list));
      }
      rows->addWidget(revisionTile(list, revisions[i]));
    }
  }));
}

// The context is used just before the suspension point, for the window size, the texts and the
// dialog's parent. Code added after the co_await can't assume that the widget still exists.
QCoro::Task<> showRunPlanRevisionDialog(QWidget* context, QString runId) {
  auto* view = new PlanRevisionHistoryView(std::move(runId));
  const QWidget* window = context ? context->window() : nullptr;
  // The view takes 60% of the window's height, capped by the responsive limit and then raised to
  // at least 200. With a high enough cap, a window of 1000 gives 600 and one of 300 gives 200
  // instead of 180. The floor is applied last, so it also wins over a cap below 200. Without a
  // context the height is 360.
  view->setFixedHeight(window ? std::max(200, std::min(static_cast<int>(window->height() * 0.6),
                                                       core::widgets::responsiveDialogMaxHeight(context)))
                              : 360);
  auto* close = dialog_parts::actionButton("text", QStringLiteral("llm_run_plan_history_close"),
                                           text(context, "common.close", "Close"));
  auto* title = dialog_parts::title(text(context, "llm.run_plan.history_title", "计划修订记录"), false);
  // The dialog may be destroyed while the coroutine is suspended, for instance along with its
  // parent. QPointer then turns null, and the check after the wait skips deleteLater() instead of
  // using a dangling pointer.
  QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(
      context, {.icon = QStringLiteral("history"),
                .title = title,
                .content = view,
                .actions = {close},
                .semanticLabel = title->text(),
                .barrierDismissible = true});
  dialog->setObjectName(QStringLiteral("llm_run_plan_history_dialog"));
  dialog->setAccessibleName(title->text());
  // Accepting finishes the dialog, which is what the coroutine waits for.
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  // QDialog::open() returns at once and runs no nested event loop, so the wait for the result is a
  // separate step.
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
}

}  // namespace features::llm
