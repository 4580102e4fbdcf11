#pragma once

// The rule editor's small fixed form per rule kind, its option lists and the mapping between the
// form and a stored extraction rule pattern. A stored pattern fills the form (its first entry of
// the kind's list, defaults where it has none); the form always makes a pattern with exactly one
// entry of the kind, all texts trimmed.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/plugins/domain/analysis_rule_form_options.h"
#include "features/plugins/domain/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

enum class AnalysisRuleAssetKind { entityPhrase, relationWindow, dependencyMatch };
// "entityPhrase", "relationWindow", "dependencyMatch": also part of automation keys.
[[nodiscard]] QString analysisRuleAssetKindName(AnalysisRuleAssetKind kind);

// The eleven values of the form, as the user edits them.
struct RuleFormValues final {
  QString entityLabel;
  QString phrases;
  QString normalizedName;
  QString predicate;
  QString subjectType;
  QString objectType;
  QString triggers;
  QString windowTokens;
  QString subjectDependency;
  QString objectDependency;
  QString verbPos;
  bool operator==(const RuleFormValues&) const = default;
};

// The preferred value when the group offers it exactly; else the group's first value; else the
// preferred value.
[[nodiscard]] QString ruleFormDefaultOptionValue(const AnalysisRuleFormOptions& options, RuleFormOptionGroup group,
                                                 const QString& preferred);
// Split at line feeds, ASCII commas and full-width commas; pieces trimmed; empty pieces dropped.
[[nodiscard]] QStringList ruleFormSplitLines(const QString& text);
// The options a select offers: the group's, or one placeholder of the bound value ("__empty__"
// when blank) labelled "暂无可选项".
[[nodiscard]] QList<RuleFormOption> ruleFormResolvedOptions(const QString& value, const QList<RuleFormOption>& options,
                                                            const QString& placeholderLabel);
// The value a select shows (and so writes back): the option equal to the trimmed value, else the first.
[[nodiscard]] QString ruleFormDropdownValue(const QString& value, const QList<RuleFormOption>& options);

[[nodiscard]] RuleFormValues ruleFormFromPattern(AnalysisRuleAssetKind kind,
                                                 const std::optional<AnalysisExtractionRulePattern>& pattern,
                                                 const AnalysisRuleFormOptions& options);
[[nodiscard]] AnalysisExtractionRulePattern ruleFormToPattern(AnalysisRuleAssetKind kind, const RuleFormValues& values);

}  // namespace features::plugin_manager::analysis
