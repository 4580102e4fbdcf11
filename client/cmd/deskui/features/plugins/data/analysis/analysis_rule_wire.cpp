/*
 * Translates extraction rule patterns in both directions, and reads asset contents and rule editor
 * options from the facade's answers. The two pattern functions mirror each other, so a field added
 * to one has to be added to the other or it is lost when a rule is read and written again. Asset
 * payloads reuse the pattern reader, while option sets go through a group mapping written as a
 * pair of switches. Values are copied without being validated; only option sets are filtered, by
 * their group.
 */
#include "features/plugins/data/analysis/analysis_rule_wire.h"
#include "protocol/common/wire.h"

namespace features::plugin_manager::analysis {

namespace {

namespace rulepb = ::vantrel::client::plugins::analysis;
namespace facadepb = ::vantrel::facade::analysis;

using protocol::common::fromStd;

// Order and duplicates are kept, and an empty field gives an empty list.
QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& values) {
  QStringList list;
  for (const auto& value : values) {
    list.append(fromStd(value));
  }
  return list;
}

// Appends without clearing the target, so the result is an exact copy only when the target starts
// out empty, as it does in the messages freshly added below.
void addTexts(const QStringList& values, google::protobuf::RepeatedPtrField<std::string>* target) {
  for (const auto& value : values) {
    target->Add(value.toStdString());
  }
}

}  // namespace

// Entries are written in list order, and an empty entry still adds an empty message, so the number
// and positions of entries survive the round trip.
rulepb::AnalysisExtractionRulePattern analysisRulePatternToPb(const AnalysisExtractionRulePattern& pattern) {
  rulepb::AnalysisExtractionRulePattern pb;
  pb.set_schema_version(pattern.schemaVersion.toStdString());
  for (const auto& phrase : pattern.entityPhrases) {
    auto* out = pb.add_entity_phrases();
    out->set_label(phrase.label.toStdString());
    addTexts(phrase.phrases, out->mutable_phrases());
    out->set_normalized(phrase.normalized.toStdString());
    out->set_case_sensitive(phrase.caseSensitive);
    out->set_rule_id(phrase.ruleId.toStdString());
  }
  for (const auto& window : pattern.relationWindows) {
    auto* out = pb.add_relation_windows();
    out->set_predicate(window.predicate.toStdString());
    out->set_subject_type(window.subjectType.toStdString());
    out->set_object_type(window.objectType.toStdString());
    addTexts(window.triggers, out->mutable_triggers());
    out->set_window_tokens(window.windowTokens);
    out->set_rule_id(window.ruleId.toStdString());
    out->set_confidence(window.confidence);
  }
  for (const auto& match : pattern.dependencyMatches) {
    auto* out = pb.add_dependency_matches();
    out->set_predicate(match.predicate.toStdString());
    out->set_subject_type(match.subjectType.toStdString());
    out->set_object_type(match.objectType.toStdString());
    // Nodes and edges are copied independently. An edge may name a parent or child that is not
    // among the nodes, and it is still written as it stands.
    for (const auto& node : match.nodes) {
      auto* n = out->add_nodes();
      n->set_id(node.id.toStdString());
      n->set_text(node.text.toStdString());
      n->set_lower(node.lower.toStdString());
      n->set_lemma(node.lemma.toStdString());
      n->set_pos(node.pos.toStdString());
      n->set_tag(node.tag.toStdString());
      n->set_dep(node.dep.toStdString());
      n->set_ent_type(node.entType.toStdString());
    }
    for (const auto& edge : match.edges) {
      auto* e = out->add_edges();
      e->set_parent(edge.parent.toStdString());
      e->set_child(edge.child.toStdString());
      e->set_relation(edge.relation.toStdString());
    }
    out->set_subject_node(match.subjectNode.toStdString());
    out->set_predicate_node(match.predicateNode.toStdString());
    out->set_object_node(match.objectNode.toStdString());
    out->set_rule_id(match.ruleId.toStdString());
    out->set_confidence(match.confidence);
  }
  return pb;
}

AnalysisExtractionRulePattern analysisRulePatternFromPb(const rulepb::AnalysisExtractionRulePattern& pb) {
  AnalysisExtractionRulePattern pattern;
  pattern.schemaVersion = fromStd(pb.schema_version());
  for (const auto& phrase : pb.entity_phrases()) {
    // The braces fill the struct by position. Several members are texts, so two swapped here would
    // still compile; the order has to follow the struct's declaration.
    pattern.entityPhrases.append({fromStd(phrase.label()), texts(phrase.phrases()), fromStd(phrase.normalized()),
                                  phrase.case_sensitive(), fromStd(phrase.rule_id())});
  }
  for (const auto& window : pb.relation_windows()) {
    pattern.relationWindows.append({fromStd(window.predicate()), fromStd(window.subject_type()),
                                    fromStd(window.object_type()), texts(window.triggers()), window.window_tokens(),
                                    fromStd(window.rule_id()), window.confidence()});
  }
  for (const auto& match : pb.dependency_matches()) {
    // Filled member by member because its nodes and edges need loops of their own; it is moved
    // into the pattern only once it is complete.
    DependencyMatchPattern out;
    out.predicate = fromStd(match.predicate());
    out.subjectType = fromStd(match.subject_type());
    out.objectType = fromStd(match.object_type());
    for (const auto& node : match.nodes()) {
      out.nodes.append({fromStd(node.id()), fromStd(node.text()), fromStd(node.lower()), fromStd(node.lemma()),
                        fromStd(node.pos()), fromStd(node.tag()), fromStd(node.dep()), fromStd(node.ent_type())});
    }
    for (const auto& edge : match.edges()) {
      out.edges.append({fromStd(edge.parent()), fromStd(edge.child()), fromStd(edge.relation())});
    }
    out.subjectNode = fromStd(match.subject_node());
    out.predicateNode = fromStd(match.predicate_node());
    out.objectNode = fromStd(match.object_node());
    out.ruleId = fromStd(match.rule_id());
    out.confidence = match.confidence();
    pattern.dependencyMatches.append(std::move(out));
  }
  return pattern;
}

AnalysisAssetPayload analysisAssetPayloadFromResponse(const facadepb::GetFacadeAnalysisAssetContentResponse& response) {
  // Presence decides, not content: a payload that was set but left empty gives an empty text and
  // an empty pattern, and the content field is ignored.
  if (!response.has_payload()) {
    return {fromStd(response.content()), {}};
  }
  // When the payload holds no rule pattern, the protobuf getter returns a default message, so the
  // pattern comes out empty without a separate check.
  return {fromStd(response.payload().text()), analysisRulePatternFromPb(response.payload().extraction_rule_pattern())};
}

// Takes an int because an enum field can arrive with a number that has no name here. Such a number
// and the unspecified group both end in the default case as nullopt, which the options reader
// takes as a set to skip.
std::optional<RuleFormOptionGroup> fromFacadeRuleFormOptionGroup(int group) {
  switch (group) {
    case facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_ENTITY_TYPE:
      return RuleFormOptionGroup::entityType;
    case facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_RELATION_PREDICATE:
      return RuleFormOptionGroup::relationPredicate;
    case facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_DEPENDENCY_ROLE:
      return RuleFormOptionGroup::dependencyRole;
    case facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_TOKEN_POS:
      return RuleFormOptionGroup::tokenPos;
    case facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_WINDOW_TOKENS:
      return RuleFormOptionGroup::windowTokens;
    default:
      return std::nullopt;
  }
}

// The inverse of fromFacadeRuleFormOptionGroup; a new group needs a case in both switches. This
// one has no default label, so a compiler with switch warnings on can point out an enumerator left
// without a case.
facadepb::AnalysisRuleFormOptionGroup toFacadeRuleFormOptionGroup(RuleFormOptionGroup group) {
  switch (group) {
    case RuleFormOptionGroup::entityType:
      return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_ENTITY_TYPE;
    case RuleFormOptionGroup::relationPredicate:
      return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_RELATION_PREDICATE;
    case RuleFormOptionGroup::dependencyRole:
      return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_DEPENDENCY_ROLE;
    case RuleFormOptionGroup::tokenPos:
      return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_TOKEN_POS;
    case RuleFormOptionGroup::windowTokens:
      return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_WINDOW_TOKENS;
  }
  // Reached only by a value that matches no case above, such as one cast from a number.
  return facadepb::ANALYSIS_RULE_FORM_OPTION_GROUP_UNSPECIFIED;
}

AnalysisRuleFormOptions analysisRuleFormOptionsFromPb(const facadepb::ListAnalysisRuleFormOptionsResponse& response) {
  AnalysisRuleFormOptions options;
  for (const auto& set : response.option_sets()) {
    const auto group = fromFacadeRuleFormOptionGroup(set.group());
    if (!group) {
      continue;
    }
    QList<RuleFormOption> list;
    for (const auto& option : set.options()) {
      list.append({fromStd(option.value()), fromStd(option.label())});
    }
    // Assignment replaces the whole list, so sets of the same group are not merged. With groups 1,
    // 42 and 1, the 42 is skipped and the second 1 overwrites the first, leaving one entry; an
    // empty later set would likewise leave an empty list.
    options.groups[*group] = list;
  }
  return options;
}

}  // namespace features::plugin_manager::analysis
