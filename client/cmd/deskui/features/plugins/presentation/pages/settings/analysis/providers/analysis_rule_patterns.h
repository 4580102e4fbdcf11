#pragma once

// The constructors of extraction rule patterns that the client uses: each makes a new message and
// sets only the fields it names. Every dependency pattern made here anchors on the nodes
// "subject", "verb" and "object", and every edge leads from "verb" to an immediate dependent.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "vantrel/client/plugins/analysis/analysis_extraction_rule.pb.h"

namespace features::plugin_manager::analysis {

inline constexpr char kAnalysisRulePatternSchema[] = "analysis-extraction-rule-pattern-v1";

[[nodiscard]] vantrel::client::plugins::analysis::AnalysisExtractionRulePattern newRulePattern();
[[nodiscard]] vantrel::client::plugins::analysis::EntityPhrasePattern entityPhrasePattern(const QString& label,
                                                                                          const QString& normalized,
                                                                                          const QStringList& phrases);
[[nodiscard]] vantrel::client::plugins::analysis::RelationWindowPattern relationWindowPattern(
    const QString& predicate, const QString& subjectType, const QString& objectType, const QStringList& triggers,
    int windowTokens);
[[nodiscard]] vantrel::client::plugins::analysis::DependencyMatchNode dependencyMatchNode(
    const QString& id, const std::optional<QString>& pos = std::nullopt, const std::optional<QString>& dep = std::nullopt);
[[nodiscard]] vantrel::client::plugins::analysis::DependencyMatchEdge dependencyMatchEdge(const QString& child);
[[nodiscard]] vantrel::client::plugins::analysis::DependencyMatchPattern dependencyMatchPattern(
    const QString& predicate, const QString& subjectType, const QString& objectType,
    const std::vector<vantrel::client::plugins::analysis::DependencyMatchNode>& nodes,
    const std::vector<vantrel::client::plugins::analysis::DependencyMatchEdge>& edges);

}  // namespace features::plugin_manager::analysis
