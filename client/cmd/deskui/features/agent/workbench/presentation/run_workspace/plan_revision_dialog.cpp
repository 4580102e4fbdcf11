/*
 * Shows one run's plan revisions as a scrolling list inside a dialog. showRunPlanRevisionDialog
 * builds the view, opens the dialog and waits for it to finish. Meanwhile updateView watches the
 * run's history provider and picks one of four states: failure text, progress ring, empty text or
 * the rows. Rows are keyed by revision number, and each present call rewrites a tile's texts, so a
 * tile can be shown again with changed data. The three label functions turn enum values into
 * translated words and fall back to one shared word for unknown.
 */
#include "features/agent/workbench/presentation/run_workspace/plan_revision_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/run_workspace_providers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

// The fallback is read as UTF-8 because callers pass Chinese literals. The keys are plain ASCII,
// so Latin-1 is enough for them.
QString text(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Wrapping matters for the failure line, whose message can be of any length; without it a long one
// would ask for its full width on a single line.
QLabel* centred(QWidget* parent, const QString& line, const char* tone = "secondary") {
  auto* label = parts::textLabel(parent, core::theme::TextRole::bodyMedium, tone);
  label->setText(line);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// One revision, with the rule that parts it from the one before: made once per revision and
// shown again in place. Its rationale and summary lines exist only once it has had them.
class PlanRevisionTile final : public QWidget {
 public:
  // The rule sits in the outer layout, beside body_ and not in it, so hiding it for the first row
  // leaves the body's padding as it is. column_ starts with two items, the head row at 0 and the
  // author line at 1, and showLine counts on that order.
  explicit PlanRevisionTile(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    outer->setSpacing(Spacing::none);
    rule_ = dialog_parts::outlineRule(this);
    outer->addWidget(rule_);
    body_ = new QWidget(this);
    outer->addWidget(body_);
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::md));
    column_->setSpacing(Spacing::xs);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::md);
    number_ = parts::textLabel(body_, core::theme::TextRole::titleSmall);
    head->addWidget(number_);
    status_ = parts::chip(body_);
    head->addWidget(status_);
    head->addStretch(1);
    column_->addLayout(head);
    who_ = parts::textLabel(body_, core::theme::TextRole::bodySmall, "secondary");
    column_->addWidget(who_);
  }

  // Must set everything that depends on the revision, since the same tile is presented again after
  // a reload and whatever is skipped here would keep its old value. first depends on the row's
  // place in the list, not on the revision, so it is passed in each time.
  void present(const RunPlanRevisionSummary& revision, bool first) {
    rule_->setVisible(!first);
    // The name carries the revision number, for example llm_run_plan_revision_13, so one
    // revision's body can be looked up.
    body_->setObjectName(QStringLiteral("llm_run_plan_revision_%1").arg(revision.revision));
    number_->setText(text(this, "llm.run_plan.revision_number", "第 {revision} 版", {{QStringLiteral("revision"), revision.revision}}));
    core::widgets::setPlainText(status_, planReconciliationLabel(this, revision.reconciliation.status));
    who_->setText(planRevisionAuthorLabel(this, revision.authorKind) + QStringLiteral(" · ") +
                  planRevisionSourceLabel(this, revision.source));
    // Trimming comes first so that text made only of white space counts as empty and gets no
    // label.
    showLine(rationale_, core::utils::trimmed(revision.rationale), core::theme::TextRole::bodyMedium, nullptr,
             QStringLiteral("llm_run_plan_revision_rationale"));
    showLine(summary_, core::utils::trimmed(revision.reconciliation.summary), core::theme::TextRole::bodySmall, "muted",
             QStringLiteral("llm_run_plan_revision_summary"));
  }

 private:
  // line is a reference to the member pointer. That lets the first non-empty value store the new
  // label in the member, and lets the address comparison below tell the rationale from the
  // summary.
  void showLine(QLabel*& line, const QString& value, core::theme::TextRole role, const char* tone, const QString& key) {
    if (value.isEmpty()) {
      // An existing label is kept for later use, but its text is cleared as well as hidden, so no
      // old reason stays behind in the widget tree.
      if (line != nullptr) {
        line->clear();
        line->hide();
      }
      return;
    }
    // Index 2 is the place right after the head row and the author line. If the summary came first
    // it already sits at 2, and a rationale inserted there pushes it down to 3.
    if (line == nullptr) {
      line = parts::textLabel(body_, role, tone);
      line->setObjectName(key);
      line->setWordWrap(true);
      // The rationale stands before the summary whichever came first.
      column_->insertWidget(&line == &rationale_ ? 2 : column_->count(), line);
    }
    line->setText(value);
    // Needed for a label that an earlier empty value had hidden.
    line->show();
  }

  QFrame* rule_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QLabel* number_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* who_ = nullptr;
  QLabel* rationale_ = nullptr;
  QLabel* summary_ = nullptr;
};

// Values without a case of their own, including numbers cast from outside the enum, leave the
// switch and read as unknown. A new enumerator therefore shows 未知 until it gets a case here.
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

// The result is the left half of the tile's author line, as in 用户 · 用户纠正, so the unknown case
// returns a word too and never leaves the separator standing alone.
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

// Gives the text of the status chip. An unspecified status still yields 未知, so the chip is not
// blank.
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

// Builds the widgets of every state once; updateView then only switches their visibility and
// texts.
PlanRevisionHistoryView::PlanRevisionHistoryView(QString runId, QWidget* parent)
    : ConsumerWidget(parent), runId_(std::move(runId)) {
  setObjectName(QStringLiteral("llm_run_plan_history"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  failure_ = centred(this, QString(), "error");
  column_->addWidget(failure_);
  ring_ = new core::widgets::ProgressRing(28, false, this);
  column_->addWidget(ring_, 0, Qt::AlignCenter);
  empty_ = centred(this, QString());
  empty_->setObjectName(QStringLiteral("llm_run_plan_history_empty"));
  column_->addWidget(empty_);
  // The row list is made inside the callback because it needs the layout that the scroll area
  // creates for its rows. updateView uses tiles_ without a null check, so this has to have run
  // before the first update.
  scroll_ = dialog_parts::scrolledRows(this, 0, [this](QWidget*, QVBoxLayout* rows) {
    tiles_ = std::make_unique<core::widgets::KeyedRowList<PlanRevisionTile>>(rows);
  });
  column_->addWidget(scroll_);
}

// Defined here because the header only forward-declares KeyedRowList, and unique_ptr needs the
// complete type to delete it.
PlanRevisionHistoryView::~PlanRevisionHistoryView() = default;

void PlanRevisionHistoryView::updateView() {
  // Watched before any branch, so the view depends on the language in every state, although texts
  // itself is used only for a failure.
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  const auto history = watch(runPlanRevisionHistoryProvider(runId_));
  const bool failed = history.hasError();
  // An error is tested before a value, and requireValue is reached only when there is a value and
  // no error. Exactly one of the four parts is visible: failed shows the message, loading the
  // ring, an empty list the empty text, and a filled list the rows.
  const bool loading = !failed && !history.hasValue();
  const QList<RunPlanRevisionSummary> revisions = failed || loading ? QList<RunPlanRevisionSummary>{} : history.requireValue();
  failure_->setVisible(failed);
  if (failed) {
    const auto gateways = read(chatSessionGatewaysProvider);
    const auto error = history.error()->exception;
    // The paging text wins where there is one. The argument of value_or is evaluated either way,
    // so publicMessage runs for each failure shown.
    failure_->setText(core::paging::pagingFailureText(texts, error)
                          .value_or(gateways.failures->publicMessage(error)));
  }
  ring_->setVisible(loading);
  empty_->setText(text(this, "llm.run_plan.history_empty", "暂无计划修订记录"));
  empty_->setVisible(!failed && !loading && revisions.isEmpty());
  scroll_->setVisible(!revisions.isEmpty());
  qsizetype index = 0;
  // Revision numbers serve as keys and so must be unique within a run. index counts the calls of
  // the last function, so the rows have to be presented in list order for the first one alone to
  // lose its rule. While failed or loading, sync is given an empty list.
  tiles_->sync(
      revisions, [](const RunPlanRevisionSummary& revision) { return QString::number(revision.revision); },
      [this](const RunPlanRevisionSummary&) { return new PlanRevisionTile(scroll_->widget()); },
      [&index](PlanRevisionTile& tile, const RunPlanRevisionSummary& revision) { tile.present(revision, index++ == 0); });
}

QCoro::Task<> showRunPlanRevisionDialog(QWidget* context, QString runId) {
  auto* view = new PlanRevisionHistoryView(std::move(runId));
  const QWidget* window = context ? context->window() : nullptr;
  // Takes 60 percent of the window's height, capped by the dialog's maximum, but at least 200: a
  // window of 800 gives 480 if the cap allows it, one of 300 gives 180 and so 200. The floor is
  // applied last and wins over a smaller cap. Without a context the height is 360.
  view->setFixedHeight(window ? std::max(200, std::min(static_cast<int>(window->height() * 0.6),
                                                       core::widgets::responsiveDialogMaxHeight(context)))
                              : 360);
  auto* close = dialog_parts::actionButton("text", QStringLiteral("llm_run_plan_history_close"),
                                           text(context, "common.close", "Close"));
  auto* title = dialog_parts::title(text(context, "llm.run_plan.history_title", "计划修订记录"), false);
  // The dialog may be destroyed while the coroutine is suspended, for instance along with its
  // parent. QPointer then turns null, which the check before deleteLater relies on.
  QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(
      context, {.icon = QStringLiteral("history"),
                .title = title,
                .content = view,
                .actions = {close},
                .semanticLabel = title->text(),
                .barrierDismissible = true});
  dialog->setObjectName(QStringLiteral("llm_run_plan_history_dialog"));
  dialog->setAccessibleName(title->text());
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  // open() returns at once, so the wait happens in the co_await below. Nothing after that touches
  // context, which may be gone by then.
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent
