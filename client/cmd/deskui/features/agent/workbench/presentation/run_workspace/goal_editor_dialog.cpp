/*
 * Builds the form for creating or editing a goal and turns what was entered into a
 * GoalEditorResult. The widgets are created first and recorded in Ui; the constructor then fills
 * them from the goal, if there is one, and connects the signals. Drop-down choices and the
 * deadline live in members, while text, check boxes and budgets are read from the widgets on
 * submit. Submitting must store the result before closing, because closing wipes the typed text.
 * The free functions hold the parsing and date rules, so they can be used without a dialog.
 */
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"

#include "core/async/clock.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/settings_page_parts.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

using dialog_parts::text;

// The order here is the order of the drop-down entries, and the selected index is mapped back
// through the same array. The unspecified priority is left out, so it shows as a blank box.
constexpr GoalRuntimePriority kPriorities[] = {GoalRuntimePriority::low, GoalRuntimePriority::normal,
                                               GoalRuntimePriority::high, GoalRuntimePriority::critical};
// Used in both directions like kPriorities: entries are added in this order and a picked index is
// looked up here.
constexpr GoalRuntimeConstraintKind kConstraintKinds[] = {
    GoalRuntimeConstraintKind::quality,      GoalRuntimeConstraintKind::privacy,
    GoalRuntimeConstraintKind::cost,         GoalRuntimeConstraintKind::time,
    GoalRuntimeConstraintKind::dataLocation, GoalRuntimeConstraintKind::output,
    GoalRuntimeConstraintKind::allowedSource, GoalRuntimeConstraintKind::forbiddenAction};
// configured and unspecified have no entry, so a goal with either one opens with a blank
// permission box and keeps its kind until the user picks another.
constexpr GoalPermissionProfileKind kPermissions[] = {GoalPermissionProfileKind::restricted,
                                                      GoalPermissionProfileKind::standard,
                                                      GoalPermissionProfileKind::autonomous};

constexpr qint64 kPickerSpanSeconds = 315360000;  // 3650 days

// Translation key, fallback caption and object name of one budget field. The fallback may be null,
// as it is for the run limit.
struct BudgetSpec {
  const char* key;
  const char* fallback;
  const char* automationKey;
};
// Positions must match the dialog's Budget enumerators: the fields are created by index from this
// table, but filled and read through names such as maxTokens. Reordering only one side would put
// values under the wrong captions.
constexpr BudgetSpec kBudgets[] = {
    {"llm.goal.max_tokens", "最大 Tokens（0 表示不限）", "llm_goal_max_tokens"},
    {"llm.goal.max_credits", "最大积分（0 表示不限）", "llm_goal_max_credits"},
    {"llm.goal.max_duration_seconds", "最长执行秒数（0 表示不限）", "llm_goal_max_duration"},
    {"llm.goal.max_runs", nullptr, "llm_goal_max_runs"},
    {"llm.goal.max_no_progress_runs", "最大连续无进展轮数（0 表示不限）", "llm_goal_max_no_progress"},
};

// Position of a value in one of the arrays above, or -1 when it has no entry. QComboBox takes -1
// as no selection, so the result can go straight to setCurrentIndex.
template <class T, std::size_t N>
int indexOf(const T (&values)[N], T value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (values[i] == value) return static_cast<int>(i);
  }
  return -1;
}

// A day picked in a calendar limited to [first, last]; none when dismissed.
QCoro::Task<std::optional<QDate>> pickDay(QWidget* context, QDate start, QDate first, QDate last) {
  auto* calendar = new QCalendarWidget;
  calendar->setObjectName(QStringLiteral("llm_goal_deadline_calendar"));
  calendar->setMinimumDate(first);
  calendar->setMaximumDate(last);
  // A deadline that has passed gives a start before the first offered day, so the selection moves
  // up to that day. With start 1 November and first 15 December, 15 December is selected.
  calendar->setSelectedDate(start < first ? first : start);
  calendar->setAccessibleName(text(context, "llm.goal.deadline", "截止时间"));
  auto* cancel = dialog_parts::actionButton("text", QStringLiteral("llm_goal_deadline_cancel"),
                                            text(context, "common.cancel", "Cancel"));
  auto* ok =
      dialog_parts::actionButton("filled", QStringLiteral("llm_goal_deadline_ok"), text(context, "common.ok", "OK"));
  auto* title = dialog_parts::title(text(context, "llm.goal.deadline", "截止时间"), false);
  // Held in a QPointer because the dialog can be destroyed, for example with its parent, while the
  // coroutine is suspended below.
  QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(
      context, {.title = title, .content = calendar, .actions = {cancel, ok}, .semanticLabel = title->text(),
                .barrierDismissible = true});
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // Double-clicking a day or pressing Enter on it accepts at once, without the OK button.
  QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
  // open() returns immediately; the wait happens in the co_await, so the event loop keeps running.
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  std::optional<QDate> picked;
  // The dialog is tested first because the calendar is its content and must not be read once the
  // dialog is gone. The date is read before deletion is scheduled.
  if (dialog && code == QDialog::Accepted) picked = calendar->selectedDate();
  if (dialog) dialog->deleteLater();
  co_return picked;
}

}  // namespace

// Splits at line breaks, trims, and drops blank lines. The position in the returned list is what
// the callers match ids against, so blank lines never shift an id: "a", an empty line and "b" give
// a at 0 and b at 1.
QStringList goalEditorLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = core::utils::trimmed(line);
    if (!trimmed.isEmpty()) lines.append(trimmed);
  }
  return lines;
}

// Pairs the i-th line with the i-th existing criterion and takes over its id and verification
// settings. The text is never compared, so rewording keeps the identity, while reordering lines
// gives the ids to different texts. Existing criteria beyond the last line are left out of the
// result.
QList<GoalRuntimeCriterion> goalEditorCriteria(const QString& text, const QList<GoalRuntimeCriterion>& existing) {
  const QStringList lines = goalEditorLines(text);
  QList<GoalRuntimeCriterion> out;
  out.reserve(lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    GoalRuntimeCriterion criterion;
    criterion.verification = GoalCriterionVerification::user;
    // Lines past the end of the existing list keep an empty id and the user verification set
    // above.
    if (i < existing.size()) {
      criterion.criterionId = existing[i].criterionId;
      criterion.verification = existing[i].verification;
      criterion.systemVerifier = existing[i].systemVerifier;
    }
    criterion.description = lines[i];
    // Built fresh instead of copied from the existing criterion, so an edited list starts again as
    // pending, without the earlier evidence, run ids or artifact ids.
    criterion.status = GoalCriterionRuntimeStatus::pending;
    out.append(criterion);
  }
  return out;
}

// Matches ids by line position as goalEditorCriteria does, but applies one kind and one mandatory
// flag to the whole list. The form has a single control for each, so the kinds and flags of the
// existing constraints are not consulted.
QList<GoalRuntimeConstraint> goalEditorConstraints(const QString& text, const QList<GoalRuntimeConstraint>& existing,
                                                   GoalRuntimeConstraintKind kind, bool mandatory) {
  const QStringList lines = goalEditorLines(text);
  QList<GoalRuntimeConstraint> out;
  out.reserve(lines.size());
  for (qsizetype i = 0; i < lines.size(); ++i) {
    out.append(GoalRuntimeConstraint{.constraintId = i < existing.size() ? existing[i].constraintId : QString(),
                                     .kind = kind,
                                     .description = lines[i],
                                     .mandatory = mandatory});
  }
  return out;
}

// Reads a budget field; text that does not give a number from 0 to max becomes 0, which the field
// captions describe as no limit. Callers storing the value in an int pass INT_MAX, so the later
// cast cannot overflow: 2147483648 comes back as 0.
qint64 goalBudgetValue(const QString& text, qint64 max) {
  bool ok = false;
  // ok turns false for empty text, for trailing characters as in "12abc", and for numbers too
  // large for 64 bits.
  const qint64 value = core::utils::trimmed(text).toLongLong(&ok);
  return ok && value >= 0 && value <= max ? value : 0;
}

// Works out the days in local time, since the calendar shows local dates while the inputs may be
// UTC. Without a deadline the start is 24 hours ahead: 22:30 on 15 December gives start 16
// December and first 15 December.
GoalDeadlinePickerRange goalDeadlinePickerRange(const QDateTime& now, const std::optional<QDateTime>& deadline) {
  const QDateTime local = now.toLocalTime();
  // start can lie before first when the deadline has passed; it is not limited here, pickDay does
  // that when it selects the day.
  return GoalDeadlinePickerRange{
      .start = deadline ? deadline->toLocalTime().date() : local.addSecs(86400).date(),
      .first = local.date(),
      .last = local.addSecs(kPickerSpanSeconds).date()};
}

// Returns from within the switch for priorities that have an entry; unspecified breaks out to the
// "unknown" text. With no default label, compilers that check enum switches can point out a
// priority added later.
QString goalPriorityLabel(const QWidget* context, GoalRuntimePriority priority) {
  switch (priority) {
    case GoalRuntimePriority::low: return text(context, "llm.goal.priority.low", "低");
    case GoalRuntimePriority::normal: return text(context, "llm.goal.priority.normal", "普通");
    case GoalRuntimePriority::high: return text(context, "llm.goal.priority.high", "高");
    case GoalRuntimePriority::critical: return text(context, "llm.goal.priority.critical", "紧急");
    case GoalRuntimePriority::unspecified: break;
  }
  return text(context, "common.unknown", "未知");
}

// Labels follow the same pattern as the priorities. A kind added to kConstraintKinds needs a case
// here too, or its entry would read "unknown".
QString goalConstraintKindLabel(const QWidget* context, GoalRuntimeConstraintKind kind) {
  switch (kind) {
    case GoalRuntimeConstraintKind::quality: return text(context, "llm.goal.constraint.quality", "质量");
    case GoalRuntimeConstraintKind::privacy: return text(context, "llm.goal.constraint.privacy", "隐私");
    case GoalRuntimeConstraintKind::cost: return text(context, "llm.goal.constraint.cost", "成本");
    case GoalRuntimeConstraintKind::time: return text(context, "llm.goal.constraint.time", "时间");
    case GoalRuntimeConstraintKind::dataLocation: return text(context, "llm.goal.constraint.data_location", "数据位置");
    case GoalRuntimeConstraintKind::output: return text(context, "llm.goal.constraint.output", "输出");
    case GoalRuntimeConstraintKind::allowedSource:
      return text(context, "llm.goal.constraint.allowed_source", "允许的数据源");
    case GoalRuntimeConstraintKind::forbiddenAction:
      return text(context, "llm.goal.constraint.forbidden_action", "禁止的操作");
    case GoalRuntimeConstraintKind::unspecified: break;
  }
  return text(context, "common.unknown", "未知");
}

// configured shares the "unknown" text with unspecified; neither is listed in kPermissions, so the
// drop-down built below does not show that text.
QString goalPermissionLabel(const QWidget* context, GoalPermissionProfileKind kind) {
  switch (kind) {
    case GoalPermissionProfileKind::restricted: return text(context, "llm.permission.restricted", "受限");
    case GoalPermissionProfileKind::standard: return text(context, "llm.permission.standard", "标准");
    case GoalPermissionProfileKind::autonomous: return text(context, "llm.permission.autonomous", "自主");
    case GoalPermissionProfileKind::configured:
    case GoalPermissionProfileKind::unspecified: break;
  }
  return text(context, "common.unknown", "未知");
}

// Non-owning pointers to the form's widgets, filled by build. The widgets belong to Qt's
// parent-child tree, so destroying Ui deletes none of them.
struct GoalEditorDialog::Ui {
  QLineEdit* objective = nullptr;
  QPlainTextEdit* criteria = nullptr;
  QComboBox* priority = nullptr;
  QComboBox* constraintKind = nullptr;
  QPlainTextEdit* constraints = nullptr;
  QCheckBox* mandatory = nullptr;
  QComboBox* permission = nullptr;
  QLabel* deadline = nullptr;
  QLabel* deadlineKept = nullptr;
  QToolButton* clearDeadline = nullptr;
  QToolButton* selectDeadline = nullptr;
  QLineEdit* budgets[budgetCount] = {};
  // Stays null when a new goal is being created; check it before use.
  QCheckBox* unattended = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* ok = nullptr;

  static Options build(QWidget* parent, const std::optional<GoalRuntime>& goal, Ui& ui);
};

// Creates the widgets, records them in ui and returns the options for the base class. It is static
// because it runs while the base is being constructed, when the dialog's own members do not exist
// yet. No values are filled in here; the goal only decides the title and whether the unattended
// section exists.
core::widgets::ResponsiveDialog::Options GoalEditorDialog::Ui::build(QWidget* parent,
                                                                      const std::optional<GoalRuntime>& goal, Ui& ui) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);

  ui.objective = new QLineEdit(content);
  ui.objective->setObjectName(QStringLiteral("llm_goal_objective"));
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.objective"), ui.objective));
  column->addWidget(ui.objective);

  ui.criteria = dialog_parts::multiLineField(content, QStringLiteral("llm_goal_criteria"), 2, 5);
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.criteria"), ui.criteria));
  column->addWidget(ui.criteria);
  auto* hint = parts::textLabel(content, core::theme::TextRole::bodySmall, "muted");
  hint->setText(text(parent, "llm.goal.criteria_hint", "每行一项；新项目默认由用户验收"));
  hint->setWordWrap(true);
  column->addWidget(hint);

  ui.priority = new QComboBox(content);
  ui.priority->setObjectName(QStringLiteral("llm_goal_priority"));
  // Entries go in array order, which keeps the combo index equal to the index in kPriorities.
  for (const auto p : kPriorities) ui.priority->addItem(goalPriorityLabel(parent, p));
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.priority", "优先级"), ui.priority));
  column->addWidget(ui.priority);

  ui.constraintKind = new QComboBox(content);
  ui.constraintKind->setObjectName(QStringLiteral("llm_goal_constraint_kind"));
  for (const auto k : kConstraintKinds) ui.constraintKind->addItem(goalConstraintKindLabel(parent, k));
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.constraint_kind", "约束类型"), ui.constraintKind));
  column->addWidget(ui.constraintKind);

  ui.constraints = dialog_parts::multiLineField(content, QStringLiteral("llm_goal_constraints"), 2, 4);
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.constraints", "约束（每行一项）"), ui.constraints));
  column->addWidget(ui.constraints);

  ui.mandatory = new QCheckBox(text(parent, "llm.goal.constraints_mandatory", "约束必须满足"), content);
  ui.mandatory->setObjectName(QStringLiteral("llm_goal_constraints_mandatory"));
  ui.mandatory->setAccessibleName(ui.mandatory->text());
  column->addWidget(ui.mandatory);

  ui.permission = new QComboBox(content);
  ui.permission->setObjectName(QStringLiteral("llm_goal_permission_profile"));
  for (const auto k : kPermissions) ui.permission->addItem(goalPermissionLabel(parent, k));
  column->addWidget(dialog_parts::fieldCaption(content, text(parent, "llm.goal.permission_profile", "权限配置"), ui.permission));
  column->addWidget(ui.permission);

  auto* deadlineRow = new QWidget(content);
  auto* row = new QHBoxLayout(deadlineRow);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::none);
  auto* deadlineTitle = parts::textLabel(deadlineRow, core::theme::TextRole::bodyLarge);
  deadlineTitle->setText(text(parent, "llm.goal.deadline", "截止时间"));
  texts->addWidget(deadlineTitle);
  ui.deadline = parts::textLabel(deadlineRow, core::theme::TextRole::bodySmall, "secondary");
  ui.deadline->setObjectName(QStringLiteral("llm_goal_deadline_value"));
  texts->addWidget(ui.deadline);
  row->addLayout(texts, 1);
  ui.clearDeadline = parts::iconButton(deadlineRow, QStringLiteral("clear"), QStringLiteral("llm_goal_deadline_clear"));
  ui.clearDeadline->setToolTip(text(parent, "common.clear", "清除"));
  ui.clearDeadline->setAccessibleName(ui.clearDeadline->toolTip());
  row->addWidget(ui.clearDeadline);
  ui.selectDeadline =
      parts::iconButton(deadlineRow, QStringLiteral("calendar_today"), QStringLiteral("llm_goal_deadline_select"));
  ui.selectDeadline->setToolTip(text(parent, "common.select", "选择"));
  ui.selectDeadline->setAccessibleName(ui.selectDeadline->toolTip());
  row->addWidget(ui.selectDeadline);
  column->addWidget(deadlineRow);
  ui.deadlineKept = parts::textLabel(content, core::theme::TextRole::bodySmall, "muted");
  ui.deadlineKept->setObjectName(QStringLiteral("llm_goal_deadline_kept"));
  ui.deadlineKept->setWordWrap(true);
  // Starts hidden; refresh shows it only when the cleared deadline would still be kept by the
  // update.
  ui.deadlineKept->hide();
  column->addWidget(ui.deadlineKept);

  // One validator serves the five budget fields and is owned by content. The pattern also matches
  // an empty string, so a field can be cleared, which goalBudgetValue reads as 0.
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), content);
  for (int i = 0; i < budgetCount; ++i) {
    auto* field = new QLineEdit(content);
    field->setObjectName(QString::fromLatin1(kBudgets[i].automationKey));
    field->setValidator(digits);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // The run limit passes a null fallback here, so its caption has only the translation key to go
    // by.
    column->addWidget(dialog_parts::fieldCaption(content, text(parent, kBudgets[i].key, kBudgets[i].fallback), field));
    column->addWidget(field);
    ui.budgets[i] = field;
  }

  // Only an existing goal gets this check box; creating one leaves ui.unattended null, and submit
  // then reports false.
  if (goal) {
    ui.unattended = new QCheckBox(text(parent, "llm.goal.unattended"), content);
    ui.unattended->setObjectName(QStringLiteral("llm_goal_unattended"));
    ui.unattended->setAccessibleName(ui.unattended->text());
    column->addWidget(ui.unattended);
    auto* unattendedHint = parts::textLabel(content, core::theme::TextRole::bodySmall, "muted");
    unattendedHint->setText(text(parent, "llm.goal.unattended_hint"));
    unattendedHint->setWordWrap(true);
    column->addWidget(unattendedHint);
  }

  ui.cancel = dialog_parts::actionButton("text", QStringLiteral("llm_goal_editor_cancel"),
                                         text(parent, "common.cancel", "Cancel"));
  ui.ok = dialog_parts::actionButton("filled", QStringLiteral("llm_goal_editor_submit"),
                                     text(parent, "common.ok", "OK"));

  auto* title = dialog_parts::title(goal ? text(parent, "llm.goal.edit") : text(parent, "llm.goal.create"), true);
  return Options{.icon = QStringLiteral("flag"),
                 .title = title,
                 .content = content,
                 .actions = {ui.cancel, ui.ok},
                 .semanticLabel = title->text(),
                 .scrollable = true,
                 .barrierDismissible = true};
}

// Allocates Ui before the base class is constructed, because the base needs the options that build
// returns while filling that same Ui.
GoalEditorDialog::GoalEditorDialog(QWidget* parent, std::optional<GoalRuntime> goal)
    : GoalEditorDialog(parent, std::move(goal), std::make_unique<Ui>()) {}

// Base classes are initialised before members, so build still sees goal and *ui intact; only
// afterwards are they moved into goal_ and ui_. From there on the parameters are empty and the
// members must be used.
GoalEditorDialog::GoalEditorDialog(QWidget* parent, std::optional<GoalRuntime> goal, std::unique_ptr<Ui> ui)
    : ResponsiveDialog(parent, Ui::build(parent, goal, *ui)), ui_(std::move(ui)), goal_(std::move(goal)) {
  setObjectName(QStringLiteral("llm_goal_editor_dialog"));
  setAccessibleName(goal_ ? text(parent, "llm.goal.edit") : text(parent, "llm.goal.create"));

  // Defaults for a new goal: budgets of 0 and constraints mandatory. Editing overwrites both.
  qint64 budget[budgetCount] = {};
  bool mandatory = true;
  if (goal_) {
    ui_->objective->setText(goal_->objective);
    QStringList criteria;
    // One description per line, in the goal's order. submit relies on that order to hand the ids
    // back by position.
    for (const auto& c : goal_->criteria) criteria.append(c.description);
    ui_->criteria->setPlainText(criteria.join(QLatin1Char('\n')));
    QStringList constraints;
    mandatory = false;
    for (const auto& c : goal_->constraints) {
      constraints.append(c.description);
      // One switch stands for the whole list: it starts on if at least one constraint is
      // mandatory, and off for a goal without constraints. Flags of false and true therefore open
      // with it on, and saving applies it to both.
      mandatory = mandatory || c.mandatory;
    }
    ui_->constraints->setPlainText(constraints.join(QLatin1Char('\n')));
    const auto& b = goal_->budget;
    budget[maxTokens] = b.maxTokens;
    budget[maxCredits] = b.maxCredits;
    budget[maxDuration] = b.maxDurationSeconds;
    budget[maxRuns] = b.maxRuns;
    budget[maxNoProgress] = b.maxConsecutiveNoProgressRuns;
    // Not null here, because build was given the same goal and created the check box.
    ui_->unattended->setChecked(goal_->unattendedContinuationEnabled);
    priority_ = goal_->priority;
    // The first constraint's kind represents the list; quality is the starting choice when there
    // are none.
    constraintKind_ = goal_->constraints.isEmpty() ? GoalRuntimeConstraintKind::quality : goal_->constraints[0].kind;
    permissionKind_ = goal_->permissionProfile.kind;
    deadline_ = goal_->deadlineAt;
  }
  for (int i = 0; i < budgetCount; ++i) ui_->budgets[i]->setText(QString::number(budget[i]));
  ui_->mandatory->setChecked(mandatory);
  // A value no entry shows (unspecified, a configured profile) leaves the drop-down blank and is
  // returned unchanged unless the user picks an entry.
  ui_->priority->setCurrentIndex(indexOf(kPriorities, priority_));
  ui_->constraintKind->setCurrentIndex(indexOf(kConstraintKinds, constraintKind_));
  ui_->permission->setCurrentIndex(indexOf(kPermissions, permissionKind_));

  // Connected after the objective has been filled in, so that setText triggers no refresh; the
  // call at the end of the constructor sets the initial state instead.
  connect(ui_->objective, &QLineEdit::textChanged, this, [this] { refresh(); });
  // activated fires only when the user picks an entry, not on setCurrentIndex. That is why showing
  // a blank box does not overwrite the stored value, and why i is a valid array index.
  connect(ui_->priority, &QComboBox::activated, this, [this](int i) { priority_ = kPriorities[i]; });
  connect(ui_->constraintKind, &QComboBox::activated, this, [this](int i) { constraintKind_ = kConstraintKinds[i]; });
  connect(ui_->permission, &QComboBox::activated, this, [this](int i) { permissionKind_ = kPermissions[i]; });
  connect(ui_->clearDeadline, &QToolButton::clicked, this, [this] { clearDeadline(); });
  connect(ui_->selectDeadline, &QToolButton::clicked, this, [this] { selectDeadline(); });
  connect(ui_->cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { submit(); });
  ui_->objective->setFocus();
  refresh();
}

// Defined here, where Ui is a complete type, as the unique_ptr holding it requires for deletion.
GoalEditorDialog::~GoalEditorDialog() = default;

// The objective is the only required field; the other fields have usable values when blank.
bool GoalEditorDialog::canSubmit() const { return !core::utils::trimmed(ui_->objective->text()).isEmpty(); }

// Brings the submit button, deadline label, clear button and note in line with the current state.
// Code that changes deadline_ has to call it afterwards, since nothing watches that member.
void GoalEditorDialog::refresh() {
  ui_->ok->setEnabled(canSubmit());
  ui_->clearDeadline->setVisible(deadline_.has_value());
  // Converts to local time before taking the date. A deadline of 16:00 UTC on 28 February reads as
  // 29 February in a zone eight hours ahead, which is the day that was picked there.
  const auto day = [](const QDateTime& at) { return QLocale().toString(at.toLocalTime().date(), QStringLiteral("ddd MMM d")); };
  if (deadline_) {
    ui_->deadline->setText(day(*deadline_));
  } else {
    ui_->deadline->setText(text(this, "common.not_set", "未设置"));
  }
  // An update resends the goal's deadline when none is chosen: say so rather than seem to clear it.
  const bool kept = !deadline_ && goal_ && goal_->deadlineAt;
  if (kept) {
    ui_->deadlineKept->setText(core::i18n::tr(this, QStringLiteral("llm.goal.deadline_kept"),
                                              QStringLiteral("更新目标不会清除截止时间：保存后仍为 {date}"),
                                              {{QStringLiteral("date"), day(*goal_->deadlineAt)}}));
  }
  ui_->deadlineKept->setVisible(kept);
}

// Stores the start of the chosen local day as UTC. In a zone eight hours ahead of UTC, 29 February
// 2032 becomes 28 February 16:00 UTC.
void GoalEditorDialog::setDeadlineDay(const QDate& day) {
  deadline_ = QDateTime(day, QTime(0, 0), QTimeZone::systemTimeZone()).toUTC();
  refresh();
}

// Resets only the dialog's own choice. goal_ keeps its deadline, and refresh compares the two to
// decide whether to show the note.
void GoalEditorDialog::clearDeadline() {
  deadline_.reset();
  refresh();
}

// Opens the calendar and returns at once; the day arrives later through setDeadlineDay.
void GoalEditorDialog::selectDeadline() {
  const auto range = goalDeadlinePickerRange(core::async::now(), deadline_);
  // The editor may be closed and deleted while the calendar is open, so the coroutine holds a
  // guarded pointer instead of this.
  QPointer<GoalEditorDialog> self(this);
  // The lambda captures nothing and takes its data as parameters: a coroutine copies those into
  // its own frame, while captures would vanish with the lambda object when this function returns.
  auto flow = [](QPointer<GoalEditorDialog> self, QDate start, QDate first, QDate last) -> QCoro::Task<> {
    const auto day = co_await pickDay(self, start, first, last);
    // Three conditions guard the update: the editor still exists, a day was chosen, and the editor
    // is still open. A day that arrives after closing is dropped.
    if (self && day && self->isVisible()) self->setDeadlineDay(*day);
  };
  (void)flow(self, range.start, range.first, range.last);
}

// Collects the form into result_ and closes with accept. The order matters, because accept leads
// to done, which empties the fields read here.
void GoalEditorDialog::submit() {
  // Repeats the rule behind the button state, since submit can also be called directly. With a
  // blank objective nothing is stored and the dialog stays open.
  if (!canSubmit()) return;
  // Empty lists for a new goal, so its criteria and constraints go out without ids.
  const QList<GoalRuntimeCriterion> existingCriteria = goal_ ? goal_->criteria : QList<GoalRuntimeCriterion>{};
  const QList<GoalRuntimeConstraint> existingConstraints =
      goal_ ? goal_->constraints : QList<GoalRuntimeConstraint>{};
  GoalEditorResult result;
  result.objective = core::utils::trimmed(ui_->objective->text());
  result.criteria = goalEditorCriteria(ui_->criteria->toPlainText(), existingCriteria);
  result.constraints = goalEditorConstraints(ui_->constraints->toPlainText(), existingConstraints, constraintKind_,
                                             ui_->mandatory->isChecked());
  // The two run counts are ints, hence the INT_MAX limit before the casts; the other three budgets
  // use the function's default maximum.
  result.budget = GoalRuntimeBudget{
      .maxTokens = goalBudgetValue(ui_->budgets[maxTokens]->text()),
      .maxCredits = goalBudgetValue(ui_->budgets[maxCredits]->text()),
      .maxDurationSeconds = goalBudgetValue(ui_->budgets[maxDuration]->text()),
      .maxRuns = static_cast<int>(goalBudgetValue(ui_->budgets[maxRuns]->text(), INT_MAX)),
      .maxConsecutiveNoProgressRuns = static_cast<int>(goalBudgetValue(ui_->budgets[maxNoProgress]->text(), INT_MAX))};
  // The null test covers creation, where the check box does not exist.
  result.unattendedContinuationEnabled = ui_->unattended && ui_->unattended->isChecked();
  result.priority = priority_;
  result.deadline = deadline_;
  // The form has no field for the profile id, so it is taken from the goal. That lets a configured
  // profile pass through an edit unchanged.
  result.permissionProfile =
      GoalPermissionProfile{.kind = permissionKind_, .profileId = goal_ ? goal_->permissionProfile.profileId : QString()};
  // Set before accept so that the result is already there for code that reacts to the dialog
  // finishing.
  result_ = std::move(result);
  accept();
}

// Hands the result over once; a second call, or a call after cancelling, gets nullopt.
std::optional<GoalEditorResult> GoalEditorDialog::takeResult() { return std::exchange(result_, std::nullopt); }

// QDialog routes both accept and reject through done, so the fields are emptied however the dialog
// closes. Clearing a non-empty objective also runs refresh, which disables the submit button.
void GoalEditorDialog::done(int result) {
  // What was typed leaves the dialog only in its result.
  ui_->objective->clear();
  ui_->criteria->clear();
  ui_->constraints->clear();
  for (QLineEdit* field : ui_->budgets) field->clear();
  // Comes last, so the fields are already empty when the base class finishes closing the dialog.
  ResponsiveDialog::done(result);
}

QLineEdit* GoalEditorDialog::objectiveField() const { return ui_->objective; }
QPlainTextEdit* GoalEditorDialog::criteriaField() const { return ui_->criteria; }
QPlainTextEdit* GoalEditorDialog::constraintsField() const { return ui_->constraints; }
// which must name one of the real fields; budgetCount is the array size, not a valid index.
QLineEdit* GoalEditorDialog::budgetField(Budget which) const { return ui_->budgets[which]; }
QComboBox* GoalEditorDialog::priorityBox() const { return ui_->priority; }
QComboBox* GoalEditorDialog::constraintKindBox() const { return ui_->constraintKind; }
QComboBox* GoalEditorDialog::permissionBox() const { return ui_->permission; }
QCheckBox* GoalEditorDialog::mandatorySwitch() const { return ui_->mandatory; }
// Null unless the dialog was opened with a goal.
QCheckBox* GoalEditorDialog::unattendedSwitch() const { return ui_->unattended; }
QLabel* GoalEditorDialog::deadlineLabel() const { return ui_->deadline; }
QLabel* GoalEditorDialog::deadlineKeptNote() const { return ui_->deadlineKept; }
QToolButton* GoalEditorDialog::clearDeadlineButton() const { return ui_->clearDeadline; }
QPushButton* GoalEditorDialog::submitButton() const { return ui_->ok; }

// Creates the editor and waits for it to finish; passing no goal means creating one. Cancelling or
// dismissing never runs submit, so the dialog then has no result to give.
QCoro::Task<std::optional<GoalEditorResult>> showGoalEditorDialog(QWidget* context, std::optional<GoalRuntime> goal) {
  QPointer<GoalEditorDialog> dialog = new GoalEditorDialog(context, std::move(goal));
  co_return co_await dialog_parts::openForResult(dialog);
}

}  // namespace features::agent
