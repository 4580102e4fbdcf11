/*
 * Builds the parts of an extraction rule pattern by plain assignment, passing every argument
 * through unchanged. A caller starts from newRulePattern and fills its lists with phrase, window
 * and dependency parts. For a dependency part the nodes and edges are made first and handed over
 * together, so the node ids have to agree with the names fixed here.
 */
#include "features/plugins/domain/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

AnalysisExtractionRulePattern newRulePattern() {
  AnalysisExtractionRulePattern pattern;
  // The three lists stay empty, so only the schema version sets this value apart from a
  // default-constructed pattern under ==.
  pattern.schemaVersion = QString::fromLatin1(kAnalysisRulePatternSchema);
  return pattern;
}

EntityPhrasePattern entityPhrasePattern(const QString& label, const QString& normalized, const QStringList& phrases) {
  EntityPhrasePattern pattern;
  pattern.label = label;
  pattern.normalized = normalized;
  pattern.phrases = phrases;
  return pattern;
}

RelationWindowPattern relationWindowPattern(const QString& predicate, const QString& subjectType,
                                            const QString& objectType, const QStringList& triggers, int windowTokens) {
  RelationWindowPattern pattern;
  pattern.predicate = predicate;
  pattern.subjectType = subjectType;
  pattern.objectType = objectType;
  pattern.triggers = triggers;
  pattern.windowTokens = windowTokens;
  return pattern;
}

DependencyMatchNode dependencyMatchNode(const QString& id, const std::optional<QString>& pos,
                                        const std::optional<QString>& dep) {
  DependencyMatchNode node;
  node.id = id;
  // An absent value and an empty text end up the same in the node.
  node.pos = pos.value_or(QString());
  node.dep = dep.value_or(QString());
  return node;
}

DependencyMatchEdge dependencyMatchEdge(const QString& child) {
  // Filled by position as parent, child, relation, so the struct's field order matters: "object"
  // as child gives verb > object.
  return {QStringLiteral("verb"), child, QStringLiteral(">")};
}

DependencyMatchPattern dependencyMatchPattern(const QString& predicate, const QString& subjectType,
                                              const QString& objectType, const QList<DependencyMatchNode>& nodes,
                                              const QList<DependencyMatchEdge>& edges) {
  DependencyMatchPattern pattern;
  pattern.predicate = predicate;
  pattern.subjectType = subjectType;
  pattern.objectType = objectType;
  pattern.nodes = nodes;
  pattern.edges = edges;
  // These ids must match the id of a node in the list, and "verb" is also the parent that
  // dependencyMatchEdge writes.
  pattern.subjectNode = QStringLiteral("subject");
  pattern.predicateNode = QStringLiteral("verb");
  pattern.objectNode = QStringLiteral("object");
  return pattern;
}

}  // namespace features::plugin_manager::analysis
