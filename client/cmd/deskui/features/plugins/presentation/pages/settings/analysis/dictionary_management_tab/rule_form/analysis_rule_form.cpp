/*
 * Converts between a stored extraction rule pattern and the flat text fields of the rule form, and
 * settles which option a dropdown shows. Loading goes through ruleFormFromPattern, which takes the
 * first phrase, window or match and fills gaps with defaults that the options offer. Saving goes
 * through ruleFormToPattern, which trims the fields and builds a new pattern for one kind. The two
 * directions must agree on the node ids "verb", "subject" and "object" and on the line separator
 * of the list fields. The functions keep no state between calls.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"

#include <QRegularExpression>

#include "features/plugins/domain/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

namespace {

// Gives no value for a null match, a missing node or an empty role alike, so the caller needs one
// fallback for the three cases.
std::optional<QString> dependencyNodeDep(const DependencyMatchPattern* match, const char* id) {
  if (match == nullptr) {
    return std::nullopt;
  }
  for (const auto& node : match->nodes) {
    // A node with the right id but an empty role does not end the search; a later node with that
    // id can still supply it.
    if (node.id == QLatin1String(id) && !node.dep.isEmpty()) {
      return node.dep;
    }
  }
  return std::nullopt;
}

// The same search for the part of speech, fixed to the "verb" node because the form edits it for
// that node alone.
std::optional<QString> dependencyNodePos(const DependencyMatchPattern* match) {
  if (match == nullptr) {
    return std::nullopt;
  }
  for (const auto& node : match->nodes) {
    if (node.id == QLatin1String("verb") && !node.pos.isEmpty()) {
      return node.pos;
    }
  }
  return std::nullopt;
}

}  // namespace

QString analysisRuleAssetKindName(AnalysisRuleAssetKind kind) {
  switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
      return QStringLiteral("entityPhrase");
    case AnalysisRuleAssetKind::relationWindow:
      return QStringLiteral("relationWindow");
    case AnalysisRuleAssetKind::dependencyMatch:
      return QStringLiteral("dependencyMatch");
  }
  // Reached just for a number outside the enum. Without a default case the compiler can warn when
  // a new kind is not handled above.
  return {};
}

// Prefers the wanted value, but only if the group offers it. With preferred "8" and the options
// "5" and "10" the result is "5"; with no options at all it is "8", so the field is still filled.
QString ruleFormDefaultOptionValue(const AnalysisRuleFormOptions& options, RuleFormOptionGroup group,
                                   const QString& preferred) {
  const auto list = options.optionsFor(group);
  for (const auto& option : list) {
    if (option.value == preferred) {
      return preferred;
    }
  }
  return list.isEmpty() ? preferred : list.front().value;
}

QStringList ruleFormSplitLines(const QString& text) {
  // Splits at a line feed, a comma or the full-width comma U+FF0C. "red, blue", an empty line and
  // " green" become "red", "blue" and "green"; a phrase therefore cannot contain a comma itself.
  static const QRegularExpression separators(QStringLiteral("[\\n,\\x{FF0C}]"));
  QStringList pieces;
  for (const auto& piece : text.split(separators)) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) {
      pieces.append(trimmed);
    }
  }
  return pieces;
}

// Guarantees a list with at least one entry, so a dropdown can be drawn before options exist.
QList<RuleFormOption> ruleFormResolvedOptions(const QString& value, const QList<RuleFormOption>& options,
                                              const QString& placeholderLabel) {
  if (!options.isEmpty()) {
    return options;
  }
  const QString trimmed = value.trimmed();
  // The substitute carries the current value, trimmed as ruleFormDropdownValue trims it, so the
  // two match. A blank value gets a marker instead of an empty string.
  return {{trimmed.isEmpty() ? QStringLiteral("__empty__") : trimmed, placeholderLabel}};
}

// With a non-empty list the result is one of its values. A blank field with the substitute list
// above finds no match and yields "__empty__" from the first entry.
QString ruleFormDropdownValue(const QString& value, const QList<RuleFormOption>& options) {
  const QString trimmed = value.trimmed();
  for (const auto& option : options) {
    if (option.value == trimmed) {
      return option.value;
    }
  }
  return options.isEmpty() ? trimmed : options.front().value;
}

// The kind chooses defaults and does not filter: whatever the pattern holds is shown. Without a
// pattern the fields come from the defaults, except phrases, normalized name and triggers, which
// stay empty.
RuleFormValues ruleFormFromPattern(AnalysisRuleAssetKind kind,
                                   const std::optional<AnalysisExtractionRulePattern>& pattern,
                                   const AnalysisRuleFormOptions& options) {
  // These pointers refer into the caller's pattern and are null when its list is empty; they are
  // used within this call only.
  const EntityPhrasePattern* phrase =
      pattern && !pattern->entityPhrases.isEmpty() ? &pattern->entityPhrases.front() : nullptr;
  const RelationWindowPattern* window =
      pattern && !pattern->relationWindows.isEmpty() ? &pattern->relationWindows.front() : nullptr;
  const DependencyMatchPattern* match =
      pattern && !pattern->dependencyMatches.isEmpty() ? &pattern->dependencyMatches.front() : nullptr;
  const bool dependency = kind == AnalysisRuleAssetKind::dependencyMatch;
  const auto fallback = [&](RuleFormOptionGroup group, const char* preferred) {
    return ruleFormDefaultOptionValue(options, group, QString::fromLatin1(preferred));
  };

  RuleFormValues values;
  values.entityLabel = phrase != nullptr ? phrase->label : fallback(RuleFormOptionGroup::entityType, "PRODUCT");
  values.phrases = phrase != nullptr ? phrase->phrases.join(QLatin1Char('\n')) : QString();
  values.normalizedName = phrase != nullptr ? phrase->normalized : QString();
  // Window and match share these three fields. If a pattern holds both, the window wins and the
  // match supplies just the dependency fields further down.
  if (window != nullptr) {
    values.predicate = window->predicate;
    values.subjectType = window->subjectType;
    values.objectType = window->objectType;
  } else if (match != nullptr) {
    values.predicate = match->predicate;
    values.subjectType = match->subjectType;
    values.objectType = match->objectType;
  } else {
    values.predicate = fallback(RuleFormOptionGroup::relationPredicate,
                                kind == AnalysisRuleAssetKind::relationWindow ? "works_for" : "created");
    values.subjectType = fallback(RuleFormOptionGroup::entityType, dependency ? "ORG" : "PERSON");
    values.objectType = fallback(RuleFormOptionGroup::entityType, dependency ? "PRODUCT" : "ORG");
  }
  // One trigger per line, which ruleFormSplitLines takes apart again on saving.
  values.triggers = window != nullptr ? window->triggers.join(QLatin1Char('\n')) : QString();
  values.windowTokens = window != nullptr ? QString::number(window->windowTokens)
                                          : fallback(RuleFormOptionGroup::windowTokens, "8");
  values.subjectDependency =
      dependencyNodeDep(match, "subject").value_or(fallback(RuleFormOptionGroup::dependencyRole, "nsubj"));
  values.objectDependency =
      dependencyNodeDep(match, "object").value_or(fallback(RuleFormOptionGroup::dependencyRole, "obj"));
  // Falls back separately from the roles above, so a match that lacks one of the three still shows
  // the other two as stored.
  values.verbPos = dependencyNodePos(match).value_or(fallback(RuleFormOptionGroup::tokenPos, "VERB"));
  return values;
}

// Fills just the list that belongs to the kind; form fields of the other kinds are ignored.
AnalysisExtractionRulePattern ruleFormToPattern(AnalysisRuleAssetKind kind, const RuleFormValues& values) {
  auto pattern = newRulePattern();
  switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
      pattern.entityPhrases.append(entityPhrasePattern(values.entityLabel.trimmed(), values.normalizedName.trimmed(),
                                                      ruleFormSplitLines(values.phrases)));
      break;
    case AnalysisRuleAssetKind::relationWindow: {
      bool ok = false;
      // "12" gives 12, while an empty field or "abc" clears ok and gives 8, the preferred default
      // on loading. Parsing is the one check made here: "0" is passed on as 0.
      const int window = values.windowTokens.trimmed().toInt(&ok);
      pattern.relationWindows.append(relationWindowPattern(values.predicate.trimmed(), values.subjectType.trimmed(),
                                                          values.objectType.trimmed(),
                                                          ruleFormSplitLines(values.triggers), ok ? window : 8));
      break;
    }
    case AnalysisRuleAssetKind::dependencyMatch:
      // The verb node carries a part of speech and no role; subject and object carry a role and no
      // part of speech. The ids are the ones the loading side searches for, so renaming one here
      // would make its field fall back to the default when the rule is opened again.
      pattern.dependencyMatches.append(dependencyMatchPattern(
          values.predicate.trimmed(), values.subjectType.trimmed(), values.objectType.trimmed(),
          {dependencyMatchNode(QStringLiteral("verb"), values.verbPos.trimmed()),
           dependencyMatchNode(QStringLiteral("subject"), std::nullopt, values.subjectDependency.trimmed()),
           dependencyMatchNode(QStringLiteral("object"), std::nullopt, values.objectDependency.trimmed())},
          {dependencyMatchEdge(QStringLiteral("subject")), dependencyMatchEdge(QStringLiteral("object"))}));
      break;
  }
  return pattern;
}

}  // namespace features::plugin_manager::analysis
