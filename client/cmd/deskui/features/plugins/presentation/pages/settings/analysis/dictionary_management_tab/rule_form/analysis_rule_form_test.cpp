// The rule form's mapping from and to extraction rule patterns, as tables.

#include <gtest/gtest.h>

#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"

namespace features::plugin_manager::analysis {
namespace {

// The orders matter to the tests: PERSON, works_for and window 8 are offered but are not first in
// their groups, so a default that took the first entry would give ORG, created and 4 instead and
// be noticed.
AnalysisRuleFormOptions someOptions() {
  AnalysisRuleFormOptions options;
  options.groups[RuleFormOptionGroup::entityType] = {{"ORG", "组织"}, {"PRODUCT", "产品"}, {"PERSON", "人物"}};
  options.groups[RuleFormOptionGroup::relationPredicate] = {{"created", "创建"}, {"works_for", "任职于"}};
  options.groups[RuleFormOptionGroup::dependencyRole] = {{"nsubj", "主语"}, {"obj", "宾语"}};
  options.groups[RuleFormOptionGroup::tokenPos] = {{"VERB", "动词"}};
  options.groups[RuleFormOptionGroup::windowTokens] = {{"4", "4"}, {"8", "8"}};
  return options;
}

TEST(AnalysisRuleForm, DefaultsComeFromTheOptionsOrThePreferredValues) {
  struct Case {
    const char* name;
    AnalysisRuleAssetKind kind;
    AnalysisRuleFormOptions options;
    RuleFormValues expected;
  };
  // Offers neither PRODUCT nor PERSON, so the entity label and the subject type both fall to the
  // first value, LOC, while ORG is offered exactly and stays. The other groups are missing, so
  // their preferred values come through unchanged.
  AnalysisRuleFormOptions noPerson;
  noPerson.groups[RuleFormOptionGroup::entityType] = {{"LOC", "地点"}, {"ORG", "组织"}};
  // The expected rows are positional and follow the member order of RuleFormValues. All members
  // are QString, so reordering them there still compiles but shifts each value here into another
  // field.
  const std::vector<Case> cases{
      {"no options, relation", AnalysisRuleAssetKind::relationWindow, {},
       {"PRODUCT", "", "", "works_for", "PERSON", "ORG", "", "8", "nsubj", "obj", "VERB"}},
      {"no options, dependency", AnalysisRuleAssetKind::dependencyMatch, {},
       {"PRODUCT", "", "", "created", "ORG", "PRODUCT", "", "8", "nsubj", "obj", "VERB"}},
      {"options, relation", AnalysisRuleAssetKind::relationWindow, someOptions(),
       {"PRODUCT", "", "", "works_for", "PERSON", "ORG", "", "8", "nsubj", "obj", "VERB"}},
      {"no PERSON offered", AnalysisRuleAssetKind::relationWindow, noPerson,
       {"LOC", "", "", "works_for", "LOC", "ORG", "", "8", "nsubj", "obj", "VERB"}},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each failing row, told apart by its name.
  for (const auto& c : cases) {
    EXPECT_EQ(ruleFormFromPattern(c.kind, std::nullopt, c.options), c.expected) << c.name;
  }
}

TEST(AnalysisRuleForm, AStoredPatternFillsTheFormFromItsFirstEntries) {
  // One pattern carries entries of two kinds, because the form for a relation window also takes
  // its role and verb fields from the first dependency match.
  auto pattern = newRulePattern();
  pattern.relationWindows.append(
      relationWindowPattern("founded", "PERSON", "ORG", {QStringLiteral("创办"), QStringLiteral("founded")}, 5));
  // A second window with values unlike the first, so that any of them turning up in the form would
  // show that the wrong entry was read.
  pattern.relationWindows.append(relationWindowPattern("second", "X", "Y", {}, 9));
  pattern.dependencyMatches.append(dependencyMatchPattern(
      "made", "ORG", "PRODUCT",
      {dependencyMatchNode("verb", QStringLiteral("AUX")), dependencyMatchNode("subject", std::nullopt, QStringLiteral("csubj")),
       dependencyMatchNode("object", std::nullopt, QString())},
      {}));
  const auto values = ruleFormFromPattern(AnalysisRuleAssetKind::relationWindow, pattern, someOptions());
  // someOptions() does not offer "founded", yet the mapping keeps it. Swapping an unknown value
  // for an offered one is left to ruleFormDropdownValue, which the select calls later.
  EXPECT_EQ(values.predicate, QStringLiteral("founded"));
  // Triggers are joined with line feeds, one per line, which ruleFormSplitLines takes apart again
  // on saving.
  EXPECT_EQ(values.triggers, QStringLiteral("创办\nfounded"));
  // The window size becomes text and is not matched against the offered 4 and 8.
  EXPECT_EQ(values.windowTokens, QStringLiteral("5"));
  EXPECT_EQ(values.subjectDependency, QStringLiteral("csubj"));
  // A node with an empty dep counts as none.
  EXPECT_EQ(values.objectDependency, QStringLiteral("obj"));
  EXPECT_EQ(values.verbPos, QStringLiteral("AUX"));
  // Saving writes the first window only, as edited.
  const auto saved = ruleFormToPattern(AnalysisRuleAssetKind::relationWindow, values);
  // The pattern had two windows and the result has one: the form holds a single entry, so "second"
  // is not carried over. ASSERT guards the index below.
  ASSERT_EQ(saved.relationWindows.size(), 1);
  EXPECT_EQ(saved.relationWindows[0].predicate, QStringLiteral("founded"));
  // The dependency match filled three form fields but is not written back, since the output holds
  // entries of the requested kind alone.
  EXPECT_TRUE(saved.dependencyMatches.isEmpty());
}

TEST(AnalysisRuleForm, TheFormBecomesOneEntryOfItsKindWithTrimmedTexts) {
  // The phrase text mixes line feeds, an ASCII comma, a full-width comma, a blank line and stray
  // spaces. It splits into ChatGPT, GPT-4, GPT-5, Claude and Sonnet. The single texts are padded
  // with spaces to show the trimming.
  RuleFormValues values{" PRODUCT ", "ChatGPT\n GPT-4, GPT-5 \n\n Claude，Sonnet", " 大模型 ", " created ", " ORG ",
                        " PRODUCT ", "发布\n推出", "x12", " nsubj ", " obj ", " VERB "};
  const auto entity = ruleFormToPattern(AnalysisRuleAssetKind::entityPhrase, values);
  EXPECT_EQ(entity.schemaVersion, QString::fromLatin1(kAnalysisRulePatternSchema));
  ASSERT_EQ(entity.entityPhrases.size(), 1);
  EXPECT_EQ(entity.entityPhrases[0].label, QStringLiteral("PRODUCT"));
  EXPECT_EQ(entity.entityPhrases[0].normalized, QStringLiteral("大模型"));
  // Five pieces prove that the blank line was dropped; the last index then proves that the
  // full-width comma separates too.
  ASSERT_EQ(entity.entityPhrases[0].phrases.size(), 5);
  EXPECT_EQ(entity.entityPhrases[0].phrases[4], QStringLiteral("Sonnet"));
  EXPECT_FALSE(entity.entityPhrases[0].caseSensitive);
  EXPECT_TRUE(entity.entityPhrases[0].ruleId.isEmpty());

  const auto window = ruleFormToPattern(AnalysisRuleAssetKind::relationWindow, values);
  ASSERT_EQ(window.relationWindows.size(), 1);
  // A window size that is not an integer is saved as 8.
  EXPECT_EQ(window.relationWindows[0].windowTokens, 8);
  EXPECT_EQ(window.relationWindows[0].triggers.size(), 2);
  EXPECT_TRUE(window.entityPhrases.isEmpty());

  const auto dependency = ruleFormToPattern(AnalysisRuleAssetKind::dependencyMatch, values);
  ASSERT_EQ(dependency.dependencyMatches.size(), 1);
  const auto& match = dependency.dependencyMatches[0];
  // The nodes come in the order verb, subject, object, and the checks below index them by it.
  ASSERT_EQ(match.nodes.size(), 3);
  EXPECT_EQ(match.nodes[0].id, QStringLiteral("verb"));
  EXPECT_EQ(match.nodes[0].pos, QStringLiteral("VERB"));
  EXPECT_EQ(match.nodes[1].dep, QStringLiteral("nsubj"));
  EXPECT_EQ(match.nodes[2].dep, QStringLiteral("obj"));
  ASSERT_EQ(match.edges.size(), 2);
  EXPECT_EQ(match.edges[1].child, QStringLiteral("object"));
  // The three role names must equal the node ids above, as they are how the match points at its
  // nodes.
  EXPECT_EQ(match.subjectNode, QStringLiteral("subject"));
  EXPECT_EQ(match.predicateNode, QStringLiteral("verb"));
  EXPECT_EQ(match.objectNode, QStringLiteral("object"));
}

TEST(AnalysisRuleForm, ASelectWithoutOptionsHoldsItsOwnValueOrTheEmptyMark) {
  // A value of spaces counts as blank, so the single placeholder carries the mark instead of the
  // spaces.
  const auto none = ruleFormResolvedOptions(QStringLiteral("  "), {}, QStringLiteral("暂无可选项"));
  ASSERT_EQ(none.size(), 1);
  EXPECT_EQ(none[0].value, QStringLiteral("__empty__"));
  // The empty value equals no option, so the first one is taken, and here that is the mark itself.
  EXPECT_EQ(ruleFormDropdownValue(QStringLiteral(""), none), QStringLiteral("__empty__"));
  // With no options the bound value becomes the one choice, trimmed, so a stored value survives an
  // empty group.
  const auto own = ruleFormResolvedOptions(QStringLiteral(" works_for "), {}, QStringLiteral("暂无可选项"));
  EXPECT_EQ(own[0].value, QStringLiteral("works_for"));
  // A stored value the options do not offer shows (and saves) the first option.
  const auto predicates = someOptions().optionsFor(RuleFormOptionGroup::relationPredicate);
  EXPECT_EQ(ruleFormDropdownValue(QStringLiteral("acquired"), predicates), QStringLiteral("created"));
  EXPECT_EQ(ruleFormDropdownValue(QStringLiteral(" works_for "), predicates), QStringLiteral("works_for"));
}

}  // namespace
}  // namespace features::plugin_manager::analysis
