/*
 * Builds sections of the run panel and fills them from run records. Each section class works in
 * two steps: the constructor lays out the fixed widgets, and setRecord writes one record into
 * them, so data shows only after the first setRecord. Lists are matched by an id where the record
 * has one and by place otherwise, which lets rows be updated rather than remade. Whether an entry
 * is open is kept in an Expansions map that belongs to the caller and must outlive the entries.
 * Wording comes from helper functions; the code here places it.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sections.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

using core::theme::TextRole;

namespace {

QWidget* column(QWidget* parent, int spacing = 6) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(spacing);
  return box;
}

QVBoxLayout* vbox(QWidget* w) { return static_cast<QVBoxLayout*>(w->layout()); }

// A layout of its own inside into, so that the rows of each list keep to their own places.
QVBoxLayout* nestedColumn(QVBoxLayout* into, int spacing) {
  auto* layout = new QVBoxLayout;
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(spacing);
  // Hands the new layout to into, which owns it from here on; its place among into's items is
  // fixed now, whatever rows it gets later.
  into->addLayout(layout);
  return layout;
}

// A section's only child fills it: the section is the block its slot keeps.
QVBoxLayout* fill(QWidget* section) {
  // Installs the layout on the section, so the section must not have one yet: Qt refuses a second.
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  return layout;
}

// Rounds a fraction to thousandths: 0.3336 becomes 333.6, plus 0.5 is 334.1, cut to 334. The
// fraction must lie between 0 and 1, because QProgressBar ignores a value outside its range and
// would keep the old one.
void setBar(QProgressBar* progress, double fraction, const QString& name) {
  progress->setValue(static_cast<int>(fraction * 1000.0 + 0.5));
  if (progress->accessibleName() != name) progress->setAccessibleName(name);
}

QProgressBar* bar(QWidget* parent, double fraction, const QString& name) {
  auto* progress = new QProgressBar(parent);
  // Set before the first value: with Qt's default range of 0 to 100, a value such as 334 would be
  // ignored.
  progress->setRange(0, 1000);
  // With no text on the bar, its accessible name is what tells a screen reader what it measures.
  progress->setTextVisible(false);
  progress->setFixedHeight(6);
  setBar(progress, fraction, name);
  return progress;
}

// Keys by place, for rows that hold nothing the user can be on.
QStringList placeKeys(qsizetype count) {
  // A count of 3 gives the keys 0, 1 and 2, which callers turn back into list indexes with toInt.
  QStringList keys;
  keys.reserve(count);
  for (qsizetype i = 0; i < count; ++i) keys.append(QString::number(i));
  return keys;
}

// The title is a composite widget, so the text child inside it is changed and the icon stays.
// Without such a child nothing happens.
void setSectionTitle(QWidget* title, const QString& text) {
  if (auto* elided = title->findChild<core::widgets::ElidedText*>()) elided->setText(text);
}

}  // namespace

// Lines of small text, each a label kept by its place.
class SectionLines final {
 public:
  // The lines get a nested column at the current end of into, so they stay below what was added
  // before and above what is added later.
  SectionLines(QWidget* parent, QVBoxLayout* into) : parent_(parent), rows_(nestedColumn(into, Spacing::sm)) {}
  // Going from three lines to two drops the last key; a line whose wording changes keeps its label
  // and gets the new text.
  void setLines(const QStringList& lines) {
    const QStringList keys = placeKeys(lines.size());
    rows_.sync(
        keys, [](const QString& key) { return key; },
        [this](const QString&) { return textLabel(parent_, QString(), TextRole::bodySmall); },
        [&lines](QLabel& label, const QString& key) { setLabelText(&label, lines[key.toInt()]); });
  }

 private:
  QWidget* parent_;
  core::widgets::KeyedRowList<QLabel> rows_;
};

// Makes an entry that opens as the user left it. If the user closed the plan, the map holds false
// under its key, and a plan entry made again starts closed although expandedAtFirst is true.
// Without a map, or without a stored value, expandedAtFirst decides.
CollapsibleEntry* rememberedEntry(QWidget* parent, Expansions* expansions, const QString& key, const QString& icon,
                                  const QString& title, const QString& subtitle, bool expandedAtFirst) {
  const bool expanded = expansions ? expansions->value(key, expandedAtFirst) : expandedAtFirst;
  auto* entry = new CollapsibleEntry(key, icon, title, subtitle, expanded, parent);
  // The callback keeps the raw map pointer, so the map has to live as long as the entry. The key
  // is copied, and the starting state is not written to the map here.
  if (expansions) entry->onToggled([expansions, key](bool on) { expansions->insert(key, on); });
  return entry;
}

// ---- Plan ---------------------------------------------------------------------------------------

class PlanNodeRow final : public QWidget {
 public:
  // Lays out one plan step: icon, title above subtitle, and status word at the right. The rows
  // share one object name, so the name finds the kind of row and not a particular node.
  explicit PlanNodeRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("llm_run_plan_node"));
    auto* rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xxs));
    rowLayout->setSpacing(Spacing::md);
    icon_ = new QLabel(this);
    rowLayout->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    title_ = textLabel(this, QString(), TextRole::bodyMedium, Tone::onSurfaceVariant);
    title_->setStyleSheet(QString());
    texts->addWidget(title_);
    subtitle_ = textLabel(this, QString(), TextRole::bodySmall);
    texts->addWidget(subtitle_);
    rowLayout->addLayout(texts, 1);
    status_ = textLabel(this, QString(), TextRole::labelSmall);
    // The status word keeps to one line; the stretched text column beside it gives way instead.
    status_->setWordWrap(false);
    rowLayout->addWidget(status_, 0, Qt::AlignTop);
  }

  // Icon, tone and status word come from one effective status, worked out from the node and its
  // latest attempt, so the three cannot disagree.
  void setNode(const TextTable& table, const RunPlanNode& node, const std::optional<RunPlanAttempt>& attempt) {
    const RunPlanNodeStatus status = effectiveNodeStatus(node, attempt);
    // Failed, succeeded and running have tones of their own; the remaining statuses share the
    // neutral one.
    const Tone tone = status == RunPlanNodeStatus::failed      ? Tone::error
                      : status == RunPlanNodeStatus::succeeded ? Tone::success
                      : status == RunPlanNodeStatus::running   ? Tone::primary
                                                               : Tone::onSurfaceVariant;
    core::theme::MaterialIcons::setOn(icon_, planStatusIcon(status), 18, toneColor(this, tone));
    setLabelText(title_, node.title);
    const QString subtitle = planNodeSubtitle(table, node, attempt);
    setLabelText(subtitle_, subtitle);
    // Hidden when empty, so that the row does not keep a blank line.
    subtitle_->setVisible(!subtitle.isEmpty());
    setLabelText(status_, planStatusLabel(table, status));
  }

 private:
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* status_;
};

// The only entry in this file that starts open. Its body is ordered as reconciliation note,
// rationale, nodes, buttons.
PlanSection::PlanSection(QWidget* parent, Expansions* expansions, RunWorkspaceOpeners openers) : QFrame(parent) {
  const TextTable table = textTableOf(parent);
  setObjectName(QStringLiteral("llm_run_plan_graph"));
  setProperty("surface", "card");
  auto* cardLayout = new QVBoxLayout(this);
  cardLayout->setContentsMargins(Spacing::mdPlus, Spacing::sm, Spacing::mdPlus, Spacing::md);
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_plan_entry"), QStringLiteral("account_tree"),
                           run_workspace::tr(table, "llm.run_plan.title", "执行计划"), QString(), true);
  cardLayout->addWidget(entry_);
  QVBoxLayout* body = entry_->body();
  reconciliation_ = textLabel(this, QString(), TextRole::bodySmall);
  reconciliation_->setObjectName(QStringLiteral("llm_run_plan_reconciliation"));
  body->addWidget(reconciliation_);
  rationale_ = textLabel(this, QString(), TextRole::bodySmall, Tone::onSurfaceVariant);
  body->addWidget(rationale_);
  // The nodes have their own column, so new rows come in above the buttons however many there are.
  nodes_ = std::make_unique<core::widgets::KeyedRowList<PlanNodeRow>>(nestedColumn(body, Spacing::sm));
  buttons_ = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(buttons_, 8, 6);
  wrap->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  history_ = actionButton(buttons_, "text", QStringLiteral("history"), QString(), QStringLiteral("llm_run_plan_history"));
  // The buttons open the run shown now, not the one they were made for.
  QObject::connect(history_, &QPushButton::clicked, this, [this, open = openers.openPlanRevision] {
    // open is the lambda's own copy, since the constructor's openers parameter is gone by the time
    // of a click. The button is passed along as the widget the dialog is opened from; without an
    // opener the click does nothing.
    if (open) open(history_, runId_);
  });
  correct_ = actionButton(buttons_, "outlined", QStringLiteral("edit_note"), QString(), QStringLiteral("llm_run_plan_correct"));
  QObject::connect(correct_, &QPushButton::clicked, this, [this, open = openers.openRunGuidance] {
    if (open) open(correct_, runId_);
  });
  wrap->addWidget(history_);
  wrap->addWidget(correct_);
  body->addWidget(buttons_);
}

// Defined here, where PlanNodeRow is complete, because the member list holds that type.
PlanSection::~PlanSection() = default;

// Rewrites the whole section from one plan. Optional parts are hidden rather than removed, so a
// later record can bring them back in the same place.
void PlanSection::setRecord(const RunPlan& plan) {
  const TextTable table = textTableOf(this);
  entry_->setTexts(run_workspace::tr(table, "llm.run_plan.title", "执行计划"), planSubtitle(table, plan));
  // Trimmed first, so a note of nothing but spaces counts as empty and its label is hidden.
  const QString note = plan.reconciliation.summary.trimmed();
  setLabelText(reconciliation_, note);
  setLabelTone(reconciliation_, reconciliationTone(plan.reconciliation.status));
  reconciliation_->setVisible(!note.isEmpty());
  const QString rationale = plan.rationale.trimmed();
  setLabelText(rationale_, rationale);
  rationale_->setVisible(!rationale.isEmpty());
  // Gathered once for the whole plan and looked up by node id in the row updates below.
  const auto latest = latestAttempts(plan);
  nodes_->sync(
      plan.nodes, [](const RunPlanNode& node) { return node.nodeId; },
      [this](const RunPlanNode&) { return new PlanNodeRow(this); },
      [&](PlanNodeRow& row, const RunPlanNode& node) {
        // A node without an attempt must get nullopt: value() alone would return a default-built
        // attempt, which would pass for a real one.
        row.setNode(table, node,
                    latest.contains(node.nodeId) ? std::optional<RunPlanAttempt>(latest.value(node.nodeId)) : std::nullopt);
      });
  // The two buttons read this at the click, so it has to follow the plan on show.
  runId_ = plan.runId;
  // In a button text a single ampersand marks a shortcut and is not drawn, so it is escaped. The
  // comparison uses the escaped form because text() returns what was set; the raw wording would
  // look changed each time it held an ampersand.
  const QString historyLabel = core::widgets::escapeMnemonics(run_workspace::tr(table, "llm.run_plan.history_action", "查看修订记录"));
  if (history_->text() != historyLabel) history_->setText(historyLabel);
  const QString correctLabel = core::widgets::escapeMnemonics(run_workspace::tr(table, "llm.run_plan.correct_action", "补充或纠正计划"));
  if (correct_->text() != correctLabel) correct_->setText(correctLabel);
  // Both dialogs are opened for a run id, so without one the buttons are hidden.
  buttons_->setVisible(!plan.runId.isEmpty());
}

// Builds and fills the section in one call; the Qt parent owns the result.
QWidget* planSection(QWidget* parent, const RunPlan& plan, Expansions* expansions, const RunWorkspaceOpeners& openers) {
  auto* section = new PlanSection(parent, expansions, openers);
  section->setRecord(plan);
  return section;
}

// ---- Metrics ------------------------------------------------------------------------------------

class CostLineCard final : public QFrame {
 public:
  explicit CostLineCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("llm_run_cost_line"));
    // The rule is tied to the object name so that the labels inside do not take the background as
    // well. HexArgb keeps the alpha part, so an opaque 202020 is written as #ff202020. The colour
    // is read once, when the card is made.
    setStyleSheet(QStringLiteral("#llm_run_cost_line{background:%1;border-radius:8px;}")
                      .arg(core::theme::toQColor(core::theme::ThemeContextX::scheme(parent).surfaceContainerHigh)
                               .name(QColor::HexArgb)));
    auto* inner = new QVBoxLayout(this);
    inner->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::sm));
    inner->setSpacing(Spacing::xxs);
    title_ = textLabel(this, QString(), TextRole::bodyMedium);
    title_->setStyleSheet(QString());
    inner->addWidget(title_);
    usage_ = textLabel(this, QString(), TextRole::bodySmall);
    inner->addWidget(usage_);
    settlement_ = textLabel(this, QString(), TextRole::bodySmall);
    inner->addWidget(settlement_);
  }

  // language is used only to choose the ability's name from the line's own labels; the remaining
  // wording comes from the text table.
  void setLine(const TextTable& table, const RunCostLine& line, int language) {
    setLabelText(title_, costAbilityName(line.abilityId, line.labels, language));
    const QString usage = costUsageLine(table, line);
    setLabelText(usage_, usage);
    // Lines without usage to tell show just the name and the settlement.
    usage_->setVisible(!usage.isEmpty());
    setLabelText(settlement_, costLineSettlement(table, line));
    // The settlement takes the error tone once at least 1 is uncollected. The tone is set each
    // time, so a kept card goes back to neutral when the amount has been collected.
    setLabelTone(settlement_, line.uncollectedAmount >= 1 ? Tone::error : Tone::onSurfaceVariant);
  }

 private:
  QLabel* title_;
  QLabel* usage_;
  QLabel* settlement_;
};

// A plain block without a collapsible entry, so it needs no expansion map. The warning sits
// between the summary and the lines and has an object name of its own.
CostSection::CostSection(QWidget* parent) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  setObjectName(QStringLiteral("llm_run_cost"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(6);
  title_ = sectionTitle(this, QStringLiteral("account_balance_wallet"), run_workspace::tr(table, "llm.run_workspace.cost", "费用明细"));
  layout->addWidget(title_);
  summary_ = textLabel(this, QString(), TextRole::bodySmall);
  layout->addWidget(summary_);
  uncollected_ = textLabel(this, QString(), TextRole::bodySmall, Tone::error);
  uncollected_->setObjectName(QStringLiteral("run_cost_uncollected_failure"));
  layout->addWidget(uncollected_);
  lines_ = std::make_unique<core::widgets::KeyedRowList<CostLineCard>>(nestedColumn(layout, 6));
}

// Defined here, where CostLineCard is complete, because the member list holds that type.
CostSection::~CostSection() = default;

void CostSection::setRecord(const RunCostSummary& summary, int language) {
  const TextTable table = textTableOf(this);
  setSectionTitle(title_, run_workspace::tr(table, "llm.run_workspace.cost", "费用明细"));
  setLabelText(summary_, costSummaryLine(table, summary));
  setLabelTone(summary_, costSummaryLineIsError(summary) ? Tone::error : Tone::onSurfaceVariant);
  // The wording is made only when there is an amount to warn about; at 0 the label is hidden with
  // its old text still in it.
  if (summary.uncollectedAmount > 0) setLabelText(uncollected_, costUncollectedWarning(table, summary.uncollectedAmount));
  uncollected_->setVisible(summary.uncollectedAmount > 0);
  // Lines are told apart by ability id alone, so each ability is expected to have one line in a
  // summary.
  lines_->sync(
      summary.lines, [](const RunCostLine& line) { return line.abilityId; },
      [this](const RunCostLine&) { return new CostLineCard(this); },
      [&](CostLineCard& card, const RunCostLine& line) { card.setLine(table, line, language); });
}

// Shows the filled share of the context window as a bar, with the summary in the entry's subtitle
// and the detail below the bar. The entry starts closed unless the map says otherwise.
ContextWindowSection::ContextWindowSection(QWidget* parent, Expansions* expansions) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  const QString title = run_workspace::tr(table, "llm.run_workspace.context_window.title", "上下文窗口");
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_context_window"), QStringLiteral("data_usage"), title,
                           QString(), false);
  fill(this)->addWidget(entry_);
  // The bar starts at 0 and is named after the section, as it has no text of its own.
  bar_ = bar(entry_, 0, title);
  entry_->body()->addWidget(bar_);
  detail_ = textLabel(entry_, QString(), TextRole::bodySmall);
  entry_->body()->addWidget(detail_);
}

void ContextWindowSection::setRecord(const RunContextWindow& window) {
  const TextTable table = textTableOf(this);
  const QString title = run_workspace::tr(table, "llm.run_workspace.context_window.title", "上下文窗口");
  entry_->setTexts(title, contextWindowSummary(table, window));
  // Measures the estimated history against the prepared limit: a share of 0.25 puts the bar at 250
  // of 1000. The title is passed again so that the bar's accessible name follows a change of
  // language.
  setBar(bar_, fractionOf(window.estimatedHistoryTokens, window.preparedHistoryLimit), title);
  setLabelText(detail_, contextWindowDetail(table, window));
}

class TimingPhaseRow final : public QWidget {
 public:
  // Name and duration share a line above the bar; the name stretches and may wrap, while the
  // duration stays on one line.
  explicit TimingPhaseRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(2);
    auto* line = new QHBoxLayout();
    label_ = textLabel(this, QString(), TextRole::bodySmall);
    line->addWidget(label_, 1);
    value_ = textLabel(this, QString(), TextRole::bodySmall);
    value_->setWordWrap(false);
    line->addWidget(value_);
    layout->addLayout(line);
    bar_ = bar(this, 0, QString());
    layout->addWidget(bar_);
  }

  // The bar shows the phase's share of the total passed in, not of the longest phase, so the bars
  // of different rows can be compared. Its accessible name is the phase's label, which tells the
  // bars apart for a screen reader.
  void setPhase(const TimingPhase& phase, qint64 total) {
    setLabelText(label_, phase.label);
    setLabelText(value_, durationLabel(phase.milliseconds));
    setBar(bar_, fractionOf(phase.milliseconds, total), phase.label);
  }

 private:
  QLabel* label_;
  QLabel* value_;
  QProgressBar* bar_;
};

ExecutionTimingSection::ExecutionTimingSection(QWidget* parent, Expansions* expansions) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_execution_timing"), QStringLiteral("speed"),
                           run_workspace::tr(table, "llm.run_workspace.timing.title", "执行耗时"), QString(), false);
  fill(this)->addWidget(entry_);
  // The phase column is added before the count lines, which fixes their order in the body even
  // though both are still empty.
  phases_ = std::make_unique<core::widgets::KeyedRowList<TimingPhaseRow>>(nestedColumn(entry_->body(), Spacing::sm));
  counts_ = std::make_unique<SectionLines>(entry_, entry_->body());
}

// Defined here, where TimingPhaseRow and SectionLines are complete, because the members hold those
// types.
ExecutionTimingSection::~ExecutionTimingSection() = default;

void ExecutionTimingSection::setRecord(const RunExecutionTiming& timing) {
  const TextTable table = textTableOf(this);
  entry_->setTexts(run_workspace::tr(table, "llm.run_workspace.timing.title", "执行耗时"), timingSummary(table, timing));
  const QList<TimingPhase> phases = timingPhases(table, timing);
  // Phases are matched by place. If A, B, C becomes A, C, the second row is rewritten to show C
  // and the third goes; nothing is lost, as the rows hold no state the user can set.
  const QStringList keys = placeKeys(phases.size());
  phases_->sync(
      keys, [](const QString& key) { return key; }, [this](const QString&) { return new TimingPhaseRow(entry_); },
      [&](TimingPhaseRow& row, const QString& key) { row.setPhase(phases[key.toInt()], timing.totalDurationMs); });
  counts_->setLines(timingCountLines(table, timing));
}

// An entry with only text lines in its body; the headline figures go into the subtitle, so they
// can be read while it is closed.
RuntimeMetricsSection::RuntimeMetricsSection(QWidget* parent, Expansions* expansions) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_runtime_metrics"), QStringLiteral("monitor_heart"),
                           run_workspace::tr(table, "llm.run_workspace.runtime_metrics.title", "项目运行健康"), QString(), false);
  fill(this)->addWidget(entry_);
  lines_ = std::make_unique<SectionLines>(entry_, entry_->body());
}

// Defined here, where SectionLines is complete, because unique_ptr needs the full type to delete
// it.
RuntimeMetricsSection::~RuntimeMetricsSection() = default;

void RuntimeMetricsSection::setRecord(const RunRuntimeMetricsSummary& summary) {
  const TextTable table = textTableOf(this);
  entry_->setTexts(run_workspace::tr(table, "llm.run_workspace.runtime_metrics.title", "项目运行健康"), runtimeMetricsSummary(table, summary));
  lines_->setLines(runtimeMetricsLines(table, summary));
}

MetricChipsSection::MetricChipsSection(QWidget* parent) : QWidget(parent) {
  auto* wrap = new core::widgets::WrapLayout(this, 6, 6);
  wrap->setContentsMargins(Insets::none);
  // The order here is a contract: the names in setRecord and the counts passed to it are matched
  // to these icons by index. A new chip needs an icon here, a name there and a count from the
  // caller, all at the same position.
  for (const char* icon : {"build", "hub", "insert_drive_file", "rule_folder", "account_tree", "fact_check"}) {
    chips_.append(metricChip(this, QString::fromLatin1(icon), QString(), 0));
    wrap->addWidget(chips_.back());
  }
}

// counts must come in the order of kNames: tools, subtasks, artifacts, pending, concepts,
// memories.
void MetricChipsSection::setRecord(const QList<qint64>& counts) {
  const TextTable table = textTableOf(this);
  static const std::pair<const char*, const char*> kNames[] = {
      {"llm.run_workspace.tools", "工具"},          {"llm.run_workspace.subtasks", "子任务"},
      {"llm.run_workspace.artifacts", "产物"},      {"llm.run_workspace.pending", "待处理"},
      {"llm.run_workspace.concepts", "概念"},       {"llm.run_workspace.memories", "记忆"},
  };
  // value() gives 0 for a missing count, so the list 3, 1 shows tools 3, subtasks 1 and 0 for the
  // rest; surplus counts are ignored. kNames is indexed without a check, so it needs at least as
  // many pairs as there are chips.
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    setMetricChip(chips_[i], run_workspace::tr(table, kNames[i].first, kNames[i].second), counts.value(i));
  }
}

// ---- Entities -----------------------------------------------------------------------------------

class InstructionSourceRow final : public QWidget {
 public:
  // The object name is built from the source id once, which holds because rows are matched by that
  // id and never handed to another source.
  InstructionSourceRow(QWidget* parent, const QString& sourceId) : QWidget(parent) {
    setObjectName(core::debug::MCPDebugKeys::llmRunInstructionSource(sourceId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(1);
    title_ = textLabel(this, QString(), TextRole::bodyMedium);
    title_->setStyleSheet(QString());
    layout->addWidget(title_);
    firstLine_ = textLabel(this, QString(), TextRole::bodySmall);
    layout->addWidget(firstLine_);
    digest_ = textLabel(this, QString(), TextRole::bodySmall);
    // Lets the digest be selected with the mouse and copied. This replaces the label's interaction
    // flags rather than adding to them.
    digest_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(digest_);
  }

  void setSource(const TextTable& table, const RunInstructionSource& source) {
    setLabelText(title_, instructionKindLabel(table, source.kind));
    setLabelText(firstLine_, instructionSourceFirstLine(table, source));
    setLabelText(digest_, instructionSourceDigestLine(source));
  }

 private:
  QLabel* title_;
  QLabel* firstLine_;
  QLabel* digest_;
};

InstructionSourcesSection::InstructionSourcesSection(QWidget* parent, Expansions* expansions) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_instruction_sources"), QStringLiteral("policy"),
                           run_workspace::tr(table, "llm.run_workspace.instruction_sources", "指令来源"), QString(), false);
  fill(this)->addWidget(entry_);
  rows_ = std::make_unique<core::widgets::KeyedRowList<InstructionSourceRow>>(nestedColumn(entry_->body(), Spacing::sm));
}

// Defined here, where InstructionSourceRow is complete, because the member list holds that type.
InstructionSourcesSection::~InstructionSourcesSection() = default;

void InstructionSourcesSection::setRecord(const QList<RunInstructionSource>& sources) {
  const TextTable table = textTableOf(this);
  // The subtitle is a fixed sentence, not drawn from the sources; both texts are set again so that
  // they follow the language.
  entry_->setTexts(run_workspace::tr(table, "llm.run_workspace.instruction_sources", "指令来源"),
                   run_workspace::tr(table, "llm.run_workspace.instruction_sources_description", "仅展示来源与摘要，不展示提示词正文"));
  // The id goes to the new row for its name, while the texts come with the update, which also
  // serves rows that are kept.
  rows_->sync(
      sources, [](const RunInstructionSource& source) { return source.sourceId; },
      [this](const RunInstructionSource& source) { return new InstructionSourceRow(entry_, source.sourceId); },
      [&](InstructionSourceRow& row, const RunInstructionSource& source) { row.setSource(table, source); });
}

class ConceptChip final : public QFrame {
 public:
  explicit ConceptChip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("llm_concept_node"));
    // As with the cost card, the object name in the rule keeps the border off the icon and text
    // inside.
    setStyleSheet(QStringLiteral("#llm_concept_node{border:1px solid %1;border-radius:8px;}")
                      .arg(core::theme::toQColor(core::theme::ThemeContextX::scheme(parent).outlineVariant).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::sm, Spacing::xxs, Spacing::md, Spacing::xxs);
    row->setSpacing(Spacing::xs);
    icon_ = new QLabel(this);
    row->addWidget(icon_);
    text_ = new core::widgets::ElidedText(QString(), this);
    // A long label is cut to one line of at most 180 pixels, so that one concept cannot take a
    // whole row of the wrapping layout.
    text_->setMaxLines(1);
    text_->setTextRole(TextRole::labelMedium);
    text_->setMaximumWidth(180);
    row->addWidget(text_);
  }

  void setNode(const ProjectConceptNode& node) {
    // Shows where the concept comes from, or its type when it has no source address. The plain
    // form matters because Qt tooltips treat text that looks like markup as rich text.
    core::widgets::setPlainToolTip(this, node.sourceUri.isEmpty() ? node.type : node.sourceUri);
    core::theme::MaterialIcons::setOn(icon_, conceptIcon(node.type), 14, toneColor(this, Tone::primary));
    text_->setText(node.label);
  }

 private:
  QLabel* icon_;
  core::widgets::ElidedText* text_;
};

ConceptGraphSection::ConceptGraphSection(QWidget* parent, Expansions* expansions) : QWidget(parent) {
  const TextTable table = textTableOf(parent);
  entry_ = rememberedEntry(this, expansions, QStringLiteral("llm_run_concept_graph"), QStringLiteral("account_tree"),
                           run_workspace::tr(table, "llm.run_workspace.concept_graph", "项目概念图"), {}, false);
  entry_->setTitleTone(Tone::onSurfaceVariant, true);
  fill(this)->addWidget(entry_);
  auto* chips = new QWidget(entry_);
  auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
  wrap->setContentsMargins(Insets::none);
  entry_->body()->addWidget(chips);
  // The chips are managed directly in the wrapping layout, so they flow over several rows; the
  // edges get a column of full-width tiles below.
  chips_ = std::make_unique<core::widgets::KeyedRowList<ConceptChip>>(wrap);
  edges_ = std::make_unique<core::widgets::KeyedRowList<RunWorkspaceTile>>(nestedColumn(entry_->body(), Spacing::sm));
}

// Defined here, where ConceptChip is complete, because the member list holds that type.
ConceptGraphSection::~ConceptGraphSection() = default;

void ConceptGraphSection::setRecord(const ProjectConceptGraph& graph) {
  const TextTable table = textTableOf(this);
  entry_->setTexts(run_workspace::tr(table, "llm.run_workspace.concept_graph", "项目概念图"), {});
  // Made from the whole graph, before the nodes are cut to ten, so an edge can still be titled by
  // a node that has no chip.
  const auto labels = conceptLabels(graph);
  // At most ten chips, in the record's order: 12 nodes show the first 10, and a shorter list is
  // shown whole.
  const QList<ProjectConceptNode> nodes = graph.nodes.mid(0, 10);
  chips_->sync(
      nodes, [](const ProjectConceptNode& node) { return node.nodeId; },
      [this](const ProjectConceptNode&) { return new ConceptChip(entry_); },
      [](ConceptChip& chip, const ProjectConceptNode& node) { chip.setNode(node); });
  // At most eight edges, cut the same way and apart from the nodes, so an edge may point to a
  // concept without a chip.
  const QList<ProjectConceptEdge> edges = graph.edges.mid(0, 8);
  // Edges are matched by place, so a tile may show another edge after an update; title, subtitle
  // and badge are therefore all set again below.
  const QStringList keys = placeKeys(edges.size());
  edges_->sync(
      keys, [](const QString& key) { return key; },
      [this](const QString&) {
        // The link icon is the same for all edges, so it is set once when the tile is made and
        // left out of the update.
        auto* tile = new RunWorkspaceTile(entry_);
        tile->setIcon(QStringLiteral("link"));
        return tile;
      },
      [&](RunWorkspaceTile& tile, const QString& key) {
        const ProjectConceptEdge& edge = edges[key.toInt()];
        tile.setTitle(conceptEdgeTitle(edge, labels));
        tile.setSubtitle(conceptEdgeSubtitle(edge));
        tile.setBadge(conceptEdgeBadge(edge));
      });
}

// Fills a tile that the caller made and keeps. Icon, title, subtitle and badge are all written
// each time, so nothing of an earlier call's state remains when the tile is used again.
void showToolCall(RunWorkspaceTile& tile, const RunToolCall& call) {
  const TextTable table = textTableOf(&tile);
  tile.setIcon(toolCallIcon(call));
  tile.setTitle(toolCallTitle(call));
  tile.setSubtitle(toolCallSubtitle(table, call));
  tile.setBadge(toolCallBadge(table, call));
}

// Takes no text table: title and subtitle come from the artifact alone, and the badge shows its
// kind as it stands, untranslated.
void showArtifact(RunWorkspaceTile& tile, const ArtifactInfo& artifact) {
  tile.setIcon(QStringLiteral("insert_drive_file"));
  tile.setTitle(artifactTitle(artifact));
  tile.setSubtitle(artifactSubtitle(artifact));
  tile.setBadge(artifact.kind);
}

}  // namespace features::agent::run_workspace
