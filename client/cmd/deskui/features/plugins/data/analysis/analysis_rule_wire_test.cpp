// The rule patterns and rule editor options against the analysis protocols' messages.

#include "features/plugins/data/analysis/analysis_rule_wire.h"

#include <gtest/gtest.h>

namespace features::plugin_manager::analysis {
namespace {

namespace rulepb = ::vantrel::client::plugins::analysis;
namespace facadepb = ::vantrel::facade::analysis;

// The checks compare serialized bytes because protobuf omits plain fields at their default: a
// field that a constructor sets without being asked to shows up as extra bytes.
TEST(AnalysisRulePatterns, ConstructorsSetOnlyTheFieldsTheyName) {
  const auto bytes = [](const AnalysisExtractionRulePattern& pattern) {
    return analysisRulePatternToPb(pattern).SerializeAsString();
  };
  // 0x0a tags field 1 as length-delimited and 0x23 is its length, so the schema text has to be 35
  // bytes long with nothing after it.
  EXPECT_EQ(bytes(newRulePattern()), std::string("\x0a\x23") + kAnalysisRulePatternSchema);
  auto withNode = AnalysisExtractionRulePattern{};
  withNode.dependencyMatches.append(dependencyMatchPattern({}, {}, {}, {dependencyMatchNode("subject")}, {}));
  EXPECT_EQ(analysisRulePatternToPb(withNode).dependency_matches(0).nodes(0).SerializeAsString(),
            std::string("\x0a\x07subject"));
  auto withEdge = AnalysisExtractionRulePattern{};
  withEdge.dependencyMatches.append(dependencyMatchPattern({}, {}, {}, {}, {dependencyMatchEdge("object")}));
  // Fields 1, 2 and 3 follow one another with lengths 4, 6 and 1. The constructor was given only
  // the child, object, so the parent verb and the relation > are its defaults.
  EXPECT_EQ(analysisRulePatternToPb(withEdge).dependency_matches(0).edges(0).SerializeAsString(),
            std::string("\x0a\x04verb\x12\x06object\x1a\x01>"));
}

// A pattern that fills the fields of each kind of entry and also holds nearly empty ones: an
// entity phrase with only a label and a default dependency match. The confidences 0.75 and 0.5 are
// exact in binary, and the edge from a to b names nodes that do not exist, which the mapping has
// to let through.
AnalysisExtractionRulePattern everyField() {
  AnalysisExtractionRulePattern pattern = newRulePattern();
  pattern.entityPhrases = {{"PRODUCT", {"大模型", "GPT"}, "llm", true, "rule-1"}, {"ORG", {}, {}, false, {}}};
  pattern.relationWindows = {{"works_for", "PERSON", "ORG", {"任职", "joins"}, 7, "rule-2", 0.75F}};
  DependencyMatchPattern match = dependencyMatchPattern(
      "created", "ORG", "PRODUCT",
      {{"verb", "做", "做", "做", "VERB", "VV", "ROOT", "X"}, dependencyMatchNode("subject", std::nullopt, "nsubj")},
      {dependencyMatchEdge("subject"), {"a", "b", "."}});
  match.ruleId = "rule-3";
  match.confidence = 0.5F;
  pattern.dependencyMatches = {match, {}};
  return pattern;
}

// Goes through real bytes rather than just the message object, then checks both directions: the
// message reads back as the same pattern, and that pattern writes the same bytes again.
TEST(AnalysisRuleWire, EveryFieldSurvivesTheWireAndTheWireFormIsKeptByteForByte) {
  const auto pattern = everyField();
  rulepb::AnalysisExtractionRulePattern parsed;
  ASSERT_TRUE(parsed.ParseFromString(analysisRulePatternToPb(pattern).SerializeAsString()));
  EXPECT_EQ(analysisRulePatternFromPb(parsed), pattern);
  EXPECT_EQ(analysisRulePatternToPb(analysisRulePatternFromPb(parsed)).SerializeAsString(), parsed.SerializeAsString());
  // Looks at the message itself, since a field forgotten in both mapping functions would leave the
  // two byte strings above equal.
  EXPECT_EQ(parsed.dependency_matches(0).nodes(0).ent_type(), "X");
  EXPECT_EQ(analysisRulePatternFromPb({}), AnalysisExtractionRulePattern{});
}

TEST(AnalysisRuleWire, AnAnswerWithoutPayloadCarriesItsContentAsText) {
  facadepb::GetFacadeAnalysisAssetContentResponse plain;
  plain.set_content("词一\n词二");
  EXPECT_EQ(analysisAssetPayloadFromResponse(plain), (AnalysisAssetPayload{"词一\n词二", {}}));

  facadepb::GetFacadeAnalysisAssetContentResponse rule;
  rule.set_content("ignored");
  *rule.mutable_payload()->mutable_extraction_rule_pattern() = analysisRulePatternToPb(everyField());
  EXPECT_EQ(analysisAssetPayloadFromResponse(rule), (AnalysisAssetPayload{{}, everyField()}));

  // Calling mutable_payload is enough to make the payload present, so the content is ignored even
  // though the payload is empty.
  facadepb::GetFacadeAnalysisAssetContentResponse emptyPayload;
  emptyPayload.set_content("ignored");
  emptyPayload.mutable_payload();
  EXPECT_EQ(analysisAssetPayloadFromResponse(emptyPayload), AnalysisAssetPayload{});
}

// The numbers are written out so that a renumbered protocol enum fails here. 0 is the unspecified
// group, and 6 and -1 lie just outside the known range of 1 to 5.
TEST(AnalysisRuleWire, OptionGroupsMapByNumberAndUnknownNumbersAreNone) {
  const struct {
    int number;
    std::optional<RuleFormOptionGroup> group;
  } cases[] = {{0, std::nullopt},
               {1, RuleFormOptionGroup::entityType},
               {2, RuleFormOptionGroup::relationPredicate},
               {3, RuleFormOptionGroup::dependencyRole},
               {4, RuleFormOptionGroup::tokenPos},
               {5, RuleFormOptionGroup::windowTokens},
               {6, std::nullopt},
               {-1, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(fromFacadeRuleFormOptionGroup(c.number), c.group) << c.number;
    // The way back is checked only for known groups, as nullopt has no group to convert.
    if (c.group) {
      EXPECT_EQ(toFacadeRuleFormOptionGroup(*c.group), c.number);
    }
  }
}

// Of the five sets sent, two remain: group 1 holds only PERSON from the later set, group 4 keeps
// both options in order, and groups 0 and 42 are dropped. The empty label of NOUN is kept as it
// is.
TEST(AnalysisRuleWire, OptionSetsAreFiledByKnownGroupAndALaterSetOfAGroupWins) {
  facadepb::ListAnalysisRuleFormOptionsResponse response;
  const auto addSet = [&](int group, std::initializer_list<std::pair<const char*, const char*>> options) {
    auto* set = response.add_option_sets();
    set->set_group(static_cast<facadepb::AnalysisRuleFormOptionGroup>(group));
    for (const auto& [value, label] : options) {
      auto* option = set->add_options();
      option->set_value(value);
      option->set_label(label);
    }
  };
  addSet(1, {{"ORG", "组织"}});
  addSet(0, {{"lost", "lost"}});
  addSet(42, {{"unknown", "unknown"}});
  addSet(4, {{"VERB", "动词"}, {"NOUN", ""}});
  addSet(1, {{"PERSON", "人物"}});

  AnalysisRuleFormOptions expected;
  expected.groups[RuleFormOptionGroup::entityType] = {{"PERSON", "人物"}};
  expected.groups[RuleFormOptionGroup::tokenPos] = {{"VERB", "动词"}, {"NOUN", ""}};
  EXPECT_EQ(analysisRuleFormOptionsFromPb(response), expected);
  EXPECT_EQ(analysisRuleFormOptionsFromPb({}), AnalysisRuleFormOptions{});
}

}  // namespace
}  // namespace features::plugin_manager::analysis
