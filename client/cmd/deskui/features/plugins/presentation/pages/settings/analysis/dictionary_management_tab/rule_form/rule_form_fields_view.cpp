/*
 * Builds the column of inputs for one rule kind and keeps its own copy of the form values in step
 * with them. The constructor picks the rows, and select and field each take a pointer to a
 * RuleFormValues member, so the same two functions serve every row. Edits go straight into
 * values_, which the owner reads through values() when it saves. Building the selects already
 * settles their values onto an offered option, so the values can differ from those passed in
 * before the user touches anything.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/rule_form_fields_view.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

RuleFormFieldsView::RuleFormFieldsView(AnalysisRuleAssetKind kind, RuleFormValues values, AnalysisRuleFormOptions options,
                                       QWidget* context, QWidget* parent)
    : QWidget(parent), values_(std::move(values)), options_(std::move(options)), context_(context) {
  // The column must be installed before the first select or field call, since both append their
  // row through layout().
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  const auto t = [context](const char* key, const char* fallback) { return dictText(context, key, fallback); };
  switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
      // Rows appear on screen in the order of these calls.
      select(&RuleFormValues::entityLabel, QStringLiteral("analysis-rule-entity-type-select"),
             t("plugin_manager.rule_form.entity_type", "实体类型"), RuleFormOptionGroup::entityType);
      field(&RuleFormValues::phrases, QStringLiteral("analysis-rule-phrases-input"), t("plugin_manager.rule_form.phrases", "短语"),
            t("plugin_manager.rule_form.phrases_hint", "一行一个短语"), 4);
      // A count of 1 gives a single-line edit; the 4 above gives a multi-line one.
      field(&RuleFormValues::normalizedName, QStringLiteral("analysis-rule-normalized-input"),
            t("plugin_manager.rule_form.normalized", "标准名称"), t("plugin_manager.rule_form.normalized_hint", "留空时使用短语文本"), 1);
      break;
    case AnalysisRuleAssetKind::relationWindow:
    // Both relation kinds share the predicate and the two entity types; they differ in the rows
    // that follow. Values without a row for the kind keep what the constructor was given.
    case AnalysisRuleAssetKind::dependencyMatch:
      select(&RuleFormValues::predicate, QStringLiteral("analysis-rule-predicate-select"),
             t("plugin_manager.rule_form.predicate", "关系类型"), RuleFormOptionGroup::relationPredicate);
      select(&RuleFormValues::subjectType, QStringLiteral("analysis-rule-subject-type-select"),
             t("plugin_manager.rule_form.subject_type", "主体类型"), RuleFormOptionGroup::entityType);
      select(&RuleFormValues::objectType, QStringLiteral("analysis-rule-object-type-select"),
             t("plugin_manager.rule_form.object_type", "客体类型"), RuleFormOptionGroup::entityType);
      if (kind == AnalysisRuleAssetKind::relationWindow) {
        field(&RuleFormValues::triggers, QStringLiteral("analysis-rule-triggers-input"),
              t("plugin_manager.rule_form.triggers", "线索词"), t("plugin_manager.rule_form.triggers_hint", "一行一个线索词"), 3);
        select(&RuleFormValues::windowTokens, QStringLiteral("analysis-rule-window-token-select"),
               t("plugin_manager.rule_form.window_tokens", "匹配范围"), RuleFormOptionGroup::windowTokens);
      } else {
        select(&RuleFormValues::subjectDependency, QStringLiteral("analysis-rule-subject-role-select"),
               t("plugin_manager.rule_form.subject_role", "主体在句中的角色"), RuleFormOptionGroup::dependencyRole);
        select(&RuleFormValues::objectDependency, QStringLiteral("analysis-rule-object-role-select"),
               t("plugin_manager.rule_form.object_role", "客体在句中的角色"), RuleFormOptionGroup::dependencyRole);
        select(&RuleFormValues::verbPos, QStringLiteral("analysis-rule-verb-pos-select"),
               t("plugin_manager.rule_form.verb_pos", "触发词类型"), RuleFormOptionGroup::tokenPos);
      }
      break;
  }
}

void RuleFormFieldsView::select(QString RuleFormValues::*value, const QString& key, const QString& label,
                                RuleFormOptionGroup group) {
  // The result holds at least one entry: an empty group yields a placeholder built from the bound
  // value, so the lines below need no empty case.
  const auto resolved = ruleFormResolvedOptions(values_.*value, options_.optionsFor(group),
                                                dictText(context_, "plugin_manager.rule_form.no_options", "暂无可选项"));
  // Written back at once, so saving without touching the box stores what it shows. With created
  // and works_for offered, a stored "acquired" becomes "created" here.
  values_.*value = ruleFormDropdownValue(values_.*value, resolved);
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  column->addWidget(core::widgets::pageLabel(label, core::theme::TextRole::labelMedium, box, "secondary"));
  auto* combo = new QComboBox(box);
  combo->setObjectName(key);
  core::widgets::setComboBoxTitle(combo, label);
  for (const auto& option : resolved) {
    // The label is what the user sees; the value travels as item data and is what gets stored.
    combo->addItem(option.label, option.value);
  }
  // findData gives -1 when nothing matches, and max turns that into the first row. The index is
  // set before the signal is connected, so the initial choice does not run the handler.
  combo->setCurrentIndex(std::max(0, combo->findData(values_.*value)));
  column->addWidget(combo);
  // The member pointer is captured by value, which ties this box to its one field. A new row reads
  // its item data, not its label.
  connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, value] { values_.*value = combo->currentData().toString(); });
  layout()->addWidget(box);
}

void RuleFormFieldsView::field(QString RuleFormValues::*value, const QString& key, const QString& label,
                               const QString& hint, int lines) {
  // Both branches store the text as typed, spaces included; trimming waits until
  // ruleFormToPattern.
  if (lines <= 1) {
    auto line = labelledLine(label, values_.*value, key, hint);
    connect(line.edit, &QLineEdit::textChanged, this, [this, value](const QString& text) { values_.*value = text; });
    layout()->addWidget(line.box);
    return;
  }
  auto text = labelledText(label, values_.*value, key, lines, hint);
  // This textChanged signal carries no text, so the handler keeps the edit and reads it back
  // whole.
  connect(text.edit, &QPlainTextEdit::textChanged, this,
          [this, value, edit = text.edit] { values_.*value = edit->toPlainText(); });
  layout()->addWidget(text.box);
}

}  // namespace features::plugin_manager::analysis
