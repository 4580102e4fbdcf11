#pragma once

// The rule form's fields for one kind: selects over the node agent's option groups and text fields,
// bound to the form's values. A select shows (and so writes back) the option equal to its value, else
// the first: a stored value the options do not offer is saved as the first option.

#include <QWidget>

#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"

class QComboBox;

namespace features::plugin_manager::analysis {

class RuleFormFieldsView final : public QWidget {
  Q_OBJECT

 public:
  RuleFormFieldsView(AnalysisRuleAssetKind kind, RuleFormValues values, AnalysisRuleFormOptions options,
                     QWidget* context, QWidget* parent = nullptr);
  [[nodiscard]] const RuleFormValues& values() const { return values_; }

 private:
  void select(QString RuleFormValues::*value, const QString& key, const QString& label, RuleFormOptionGroup group);
  void field(QString RuleFormValues::*value, const QString& key, const QString& label, const QString& hint, int lines);

  RuleFormValues values_;
  AnalysisRuleFormOptions options_;
  QWidget* context_;
};

}  // namespace features::plugin_manager::analysis
