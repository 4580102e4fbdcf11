/*
 * Builds the form that turns a goal into a GoalCompletion, checks it and hands the result back to
 * an awaiting caller. The widgets are made first by a static builder, because the base dialog
 * needs its Options at construction; the constructor then keeps pointers to them and wires their
 * signals. Each edit or tick runs refresh(), which enables OK by the same canSubmit() that
 * submit() asks again. The evidence fields, the tick boxes and goal_.criteria are tied together by
 * index alone, so their order must stay equal. The result has to be stored before the dialog
 * closes, since closing empties the text fields.
 */
#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/settings_page_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

using dialog_parts::text;

}  // namespace

// The kind alone is not enough: a system criterion that is not satisfied yields false, so its
// evidence stays editable and it is submitted as verified by the user.
bool goalCriterionSystemVerified(const GoalRuntimeCriterion& criterion) {
  return criterion.verification == GoalCriterionVerification::system &&
         criterion.status == GoalCriterionRuntimeStatus::satisfied;
}

// Runs before the dialog object exists, so it is static and may not touch members. It makes one
// card per criterion, in goal.criteria order, and returns the widgets the constructor needs beside
// the Options that place them.
GoalCompletionDialog::Parts GoalCompletionDialog::buildParts(QWidget* parent, const GoalRuntime& goal) {
  using core::debug::MCPDebugKeys;
  Parts built;
  // Has no parent yet, because the dialog is still to be constructed; it is handed on through
  // Options::content.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* summaryLabel = parts::textLabel(content, core::theme::TextRole::labelLarge, "secondary");
  summaryLabel->setText(text(parent, "llm.goal.outcome_evidence"));
  column->addWidget(summaryLabel);
  built.summary = dialog_parts::multiLineField(content, QStringLiteral("llm_goal_outcome_summary"), 2, 4);
  built.summary->setAccessibleName(summaryLabel->text());
  built.summary->setPlainText(goal.progressSummary);
  summaryLabel->setBuddy(built.summary);
  column->addWidget(built.summary);

  for (const GoalRuntimeCriterion& criterion : goal.criteria) {
    // parts::card fills this in with the layout of the card; the widgets below are added to it.
    QVBoxLayout* inner = nullptr;
    QFrame* card = parts::card(content, 12, &inner);
    card->setObjectName(MCPDebugKeys::llmGoalCriterion(criterion.criterionId));
    inner->setSpacing(Spacing::sm);
    auto* description = parts::textLabel(card, core::theme::TextRole::titleSmall);
    description->setText(criterion.description);
    description->setWordWrap(true);
    inner->addWidget(description);
    const bool system = goalCriterionSystemVerified(criterion);
    auto* verification = parts::textLabel(card, core::theme::TextRole::bodySmall, "secondary");
    verification->setText(system ? text(parent, "llm.goal.verification.system", "系统验证")
                                 : text(parent, "llm.goal.verification.user", "用户确认"));
    inner->addWidget(verification);
    auto* evidenceLabel = parts::textLabel(card, core::theme::TextRole::labelMedium, "secondary");
    evidenceLabel->setText(text(parent, "llm.goal.criterion_evidence", "该验收项的独立证据"));
    inner->addWidget(evidenceLabel);
    auto* evidence = dialog_parts::multiLineField(card, MCPDebugKeys::llmGoalCriterionEvidence(criterion.criterionId), 1, 3);
    evidence->setPlainText(criterion.evidenceSummary);
    // Evidence of a system-verified criterion can be read but not typed over. If it arrives blank,
    // canSubmit() stays false, as the user has no way to fill it.
    evidence->setReadOnly(system);
    evidence->setAccessibleName(evidenceLabel->text());
    evidenceLabel->setBuddy(evidence);
    inner->addWidget(evidence);
    auto* confirm = new QCheckBox(text(parent, "llm.goal.confirm_criterion", "确认此验收项及其验证来源"), card);
    confirm->setObjectName(MCPDebugKeys::llmGoalCriterionConfirm(criterion.criterionId));
    // The visible text is the same on every card, so the description is added to let a screen
    // reader tell the boxes apart.
    confirm->setAccessibleName(confirm->text() + QStringLiteral(" · ") + criterion.description);
    inner->addWidget(confirm);
    column->addWidget(card);
    // Both lists grow once per pass, which makes index i mean the same criterion in evidence,
    // confirmed and goal.criteria.
    built.evidence.append(evidence);
    built.confirmed.append(confirm);
  }

  built.cancel = dialog_parts::actionButton("text", QStringLiteral("llm_goal_complete_cancel"),
                                            text(parent, "common.cancel", "Cancel"));
  built.ok = dialog_parts::actionButton("filled", QStringLiteral("llm_goal_complete_submit"),
                                        text(parent, "common.ok", "OK"));
  auto* title = dialog_parts::title(text(parent, "llm.goal.complete"), true);
  built.options = Options{.icon = QStringLiteral("task_alt"),
                          .title = title,
                          .content = content,
                          .actions = {built.cancel, built.ok},
                          .semanticLabel = title->text(),
                          .scrollable = true,
                          .barrierDismissible = true};
  return built;
}

// The goal is copied rather than moved into the delegated call: arguments are evaluated in no
// fixed order, so a move could empty it before buildParts reads it.
GoalCompletionDialog::GoalCompletionDialog(QWidget* parent, GoalRuntime goal)
    : GoalCompletionDialog(parent, goal, buildParts(parent, goal)) {}

GoalCompletionDialog::GoalCompletionDialog(QWidget* parent, GoalRuntime goal, Parts built)
    : ResponsiveDialog(parent, built.options),
      goal_(std::move(goal)),
      summary_(built.summary),
      evidence_(built.evidence),
      confirmed_(built.confirmed),
      cancel_(built.cancel),
      ok_(built.ok) {
  setObjectName(QStringLiteral("llm_goal_completion_dialog"));
  setAccessibleName(text(parent, "llm.goal.complete"));
  // The prefilled texts were set before these connections, so they trigger nothing; the refresh()
  // at the end gives OK its first state.
  connect(summary_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
  for (QPlainTextEdit* field : evidence_) connect(field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
  for (QCheckBox* box : confirmed_) connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(ok_, &QPushButton::clicked, this, [this] { submit(); });
  refresh();
}

GoalCompletionDialog::~GoalCompletionDialog() = default;

// With no criteria the loop does not run and a non-blank summary is enough. With two criteria, one
// ticked with evidence and one unticked, the second pass returns false.
bool GoalCompletionDialog::canSubmit() const {
  if (core::utils::isBlank(summary_->toPlainText())) return false;
  for (int i = 0; i < confirmed_.size(); ++i) {
    if (!confirmed_[i]->isChecked() || core::utils::isBlank(evidence_[i]->toPlainText())) return false;
  }
  return true;
}

void GoalCompletionDialog::refresh() { ok_->setEnabled(canSubmit()); }

void GoalCompletionDialog::submit() {
  // submit() is public and can be called without the button, so the disabled OK alone would not
  // keep an incomplete form out.
  if (!canSubmit()) return;
  GoalCompletion completion{.summary = core::utils::trimmed(summary_->toPlainText())};
  for (int i = 0; i < goal_.criteria.size(); ++i) {
    const GoalRuntimeCriterion& c = goal_.criteria[i];
    // Only the evidence comes from the form. Ids, description, artifacts and runs are copied from
    // the goal given at construction, and the verification source is worked out again from it.
    completion.criteria.append(GoalCriterionCompletion{
        .criterionId = c.criterionId,
        .description = c.description,
        .verification = goalCriterionSystemVerified(c) ? GoalCriterionVerification::system
                                                       : GoalCriterionVerification::user,
        .evidenceSummary = core::utils::trimmed(evidence_[i]->toPlainText()),
        .artifactIds = c.artifactIds,
        .runIds = c.runIds});
  }
  // Must come before accept(), which leads to done(), where the fields are cleared.
  result_ = std::move(completion);
  accept();
}

// Hands the result over once; a second call returns none.
std::optional<GoalCompletion> GoalCompletionDialog::takeResult() { return std::exchange(result_, std::nullopt); }

// Reached on accepting and on rejecting alike. Clearing the fields fires textChanged, so refresh()
// still runs here and needs the widgets alive.
void GoalCompletionDialog::done(int result) {
  summary_->clear();
  for (QPlainTextEdit* field : evidence_) field->clear();
  ResponsiveDialog::done(result);
}

QCoro::Task<std::optional<GoalCompletion>> showGoalCompletionDialog(QWidget* context, GoalRuntime goal) {
  // A QPointer, because the dialog can be destroyed while this coroutine is suspended.
  QPointer<GoalCompletionDialog> dialog = new GoalCompletionDialog(context, std::move(goal));
  co_return co_await dialog_parts::openForResult(dialog);
}

}  // namespace features::agent
