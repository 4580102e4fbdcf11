/*
 * Builds the protobuf messages that make up an extraction rule pattern, turning each QString into
 * UTF-8 on the way. The functions share no state and check nothing: empty strings, empty lists and
 * any window size go into the message as given. A dependency pattern is put together bottom up,
 * nodes and edges first, and then copied into the pattern that names its anchors.
 */
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

namespace {
namespace rulepb = ::vantrel::client::plugins::analysis;
}  // namespace

rulepb::AnalysisExtractionRulePattern newRulePattern() {
  rulepb::AnalysisExtractionRulePattern pattern;
  // A pattern built without this function carries no schema version unless the caller sets one.
  pattern.set_schema_version(kAnalysisRulePatternSchema);
  return pattern;
}

rulepb::EntityPhrasePattern entityPhrasePattern(const QString& label, const QString& normalized,
                                                const QStringList& phrases) {
  rulepb::EntityPhrasePattern pattern;
  pattern.set_label(label.toStdString());
  pattern.set_normalized(normalized.toStdString());
  for (const auto& phrase : phrases) {
    pattern.add_phrases(phrase.toStdString());
  }
  return pattern;
}

rulepb::RelationWindowPattern relationWindowPattern(const QString& predicate, const QString& subjectType,
                                                    const QString& objectType, const QStringList& triggers,
                                                    int windowTokens) {
  rulepb::RelationWindowPattern pattern;
  pattern.set_predicate(predicate.toStdString());
  pattern.set_subject_type(subjectType.toStdString());
  pattern.set_object_type(objectType.toStdString());
  for (const auto& trigger : triggers) {
    pattern.add_triggers(trigger.toStdString());
  }
  pattern.set_window_tokens(windowTokens);
  return pattern;
}

rulepb::DependencyMatchNode dependencyMatchNode(const QString& id, const std::optional<QString>& pos,
                                                const std::optional<QString>& dep) {
  rulepb::DependencyMatchNode node;
  node.set_id(id.toStdString());
  // An absent value leaves the field unset, while a present one is written even when it is an
  // empty string.
  if (pos) {
    node.set_pos(pos->toStdString());
  }
  if (dep) {
    node.set_dep(dep->toStdString());
  }
  return node;
}

// The child must be the id of a node in the same pattern: "subject" gives the edge verb > subject.
rulepb::DependencyMatchEdge dependencyMatchEdge(const QString& child) {
  rulepb::DependencyMatchEdge edge;
  edge.set_parent("verb");
  edge.set_child(child.toStdString());
  edge.set_relation(">");
  return edge;
}

rulepb::DependencyMatchPattern dependencyMatchPattern(const QString& predicate, const QString& subjectType,
                                                      const QString& objectType,
                                                      const std::vector<rulepb::DependencyMatchNode>& nodes,
                                                      const std::vector<rulepb::DependencyMatchEdge>& edges) {
  rulepb::DependencyMatchPattern pattern;
  pattern.set_predicate(predicate.toStdString());
  pattern.set_subject_type(subjectType.toStdString());
  pattern.set_object_type(objectType.toStdString());
  for (const auto& node : nodes) {
    *pattern.add_nodes() = node;
  }
  for (const auto& edge : edges) {
    *pattern.add_edges() = edge;
  }
  // These ids are fixed, so the caller's nodes need ones with exactly the ids "subject", "verb"
  // and "object"; nothing here tests that.
  pattern.set_subject_node("subject");
  pattern.set_predicate_node("verb");
  pattern.set_object_node("object");
  return pattern;
}

}  // namespace features::plugin_manager::analysis
