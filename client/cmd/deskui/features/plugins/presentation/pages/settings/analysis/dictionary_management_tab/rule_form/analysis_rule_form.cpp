#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/analysis_rule_form.h"

#include <QRegularExpression>

#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_rule_patterns.h"

namespace features::plugin_manager::analysis {

namespace {

namespace formpb = ::vantrel::client::plugins::analysis;

QString formText(const std::string& text) { return QString::fromStdString(text); }

std::optional<QString> dependencyNodeDep(const formpb::DependencyMatchPattern* match, const char* id) {
  if (match == nullptr) {
    return std::nullopt;
  }
  for (const auto& node : match->nodes()) {
    if (node.id() == id && !node.dep().empty()) {
      return formText(node.dep());
    }
  }
  return std::nullopt;
}

std::optional<QString> dependencyNodePos(const formpb::DependencyMatchPattern* match) {
  if (match == nullptr) {
    return std::nullopt;
  }
  for (const auto& node : match->nodes()) {
    if (node.id() == "verb" && !node.pos().empty()) {
      return formText(node.pos());
    }
  }
  return std::nullopt;
}

QString joinedLines(const google::protobuf::RepeatedPtrField<std::string>& items) {
  QStringList lines;
  for (const auto& item : items) {
    lines.append(formText(item));
  }
  return lines.join(QLatin1Char('\n'));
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
  return {};
}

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

QList<RuleFormOption> ruleFormResolvedOptions(const QString& value, const QList<RuleFormOption>& options,
                                              const QString& placeholderLabel) {
  if (!options.isEmpty()) {
    return options;
  }
  const QString trimmed = value.trimmed();
  return {{trimmed.isEmpty() ? QStringLiteral("__empty__") : trimmed, placeholderLabel}};
}

QString ruleFormDropdownValue(const QString& value, const QList<RuleFormOption>& options) {
  const QString trimmed = value.trimmed();
  for (const auto& option : options) {
    if (option.value == trimmed) {
      return option.value;
    }
  }
  return options.isEmpty() ? trimmed : options.front().value;
}

RuleFormValues ruleFormFromPattern(AnalysisRuleAssetKind kind,
                                   const std::optional<formpb::AnalysisExtractionRulePattern>& pattern,
                                   const AnalysisRuleFormOptions& options) {
  const formpb::EntityPhrasePattern* phrase =
      pattern && pattern->entity_phrases_size() > 0 ? &pattern->entity_phrases(0) : nullptr;
  const formpb::RelationWindowPattern* window =
      pattern && pattern->relation_windows_size() > 0 ? &pattern->relation_windows(0) : nullptr;
  const formpb::DependencyMatchPattern* match =
      pattern && pattern->dependency_matches_size() > 0 ? &pattern->dependency_matches(0) : nullptr;
  const bool dependency = kind == AnalysisRuleAssetKind::dependencyMatch;
  const auto fallback = [&](RuleFormOptionGroup group, const char* preferred) {
    return ruleFormDefaultOptionValue(options, group, QString::fromLatin1(preferred));
  };

  RuleFormValues values;
  values.entityLabel = phrase != nullptr ? formText(phrase->label()) : fallback(RuleFormOptionGroup::entityType, "PRODUCT");
  values.phrases = phrase != nullptr ? joinedLines(phrase->phrases()) : QString();
  values.normalizedName = phrase != nullptr ? formText(phrase->normalized()) : QString();
  if (window != nullptr) {
    values.predicate = formText(window->predicate());
    values.subjectType = formText(window->subject_type());
    values.objectType = formText(window->object_type());
  } else if (match != nullptr) {
    values.predicate = formText(match->predicate());
    values.subjectType = formText(match->subject_type());
    values.objectType = formText(match->object_type());
  } else {
    values.predicate = fallback(RuleFormOptionGroup::relationPredicate,
                                kind == AnalysisRuleAssetKind::relationWindow ? "works_for" : "created");
    values.subjectType = fallback(RuleFormOptionGroup::entityType, dependency ? "ORG" : "PERSON");
    values.objectType = fallback(RuleFormOptionGroup::entityType, dependency ? "PRODUCT" : "ORG");
  }
  values.triggers = window != nullptr ? joinedLines(window->triggers()) : QString();
  values.windowTokens = window != nullptr ? QString::number(window->window_tokens())
                                          : fallback(RuleFormOptionGroup::windowTokens, "8");
  values.subjectDependency =
      dependencyNodeDep(match, "subject").value_or(fallback(RuleFormOptionGroup::dependencyRole, "nsubj"));
  values.objectDependency =
      dependencyNodeDep(match, "object").value_or(fallback(RuleFormOptionGroup::dependencyRole, "obj"));
  values.verbPos = dependencyNodePos(match).value_or(fallback(RuleFormOptionGroup::tokenPos, "VERB"));
  return values;
}

formpb::AnalysisExtractionRulePattern ruleFormToPattern(AnalysisRuleAssetKind kind, const RuleFormValues& values) {
  auto pattern = newRulePattern();
  switch (kind) {
    case AnalysisRuleAssetKind::entityPhrase:
      *pattern.add_entity_phrases() = entityPhrasePattern(values.entityLabel.trimmed(), values.normalizedName.trimmed(),
                                                          ruleFormSplitLines(values.phrases));
      break;
    case AnalysisRuleAssetKind::relationWindow: {
      bool ok = false;
      const int window = values.windowTokens.trimmed().toInt(&ok);
      *pattern.add_relation_windows() =
          relationWindowPattern(values.predicate.trimmed(), values.subjectType.trimmed(), values.objectType.trimmed(),
                                ruleFormSplitLines(values.triggers), ok ? window : 8);
      break;
    }
    case AnalysisRuleAssetKind::dependencyMatch:
      *pattern.add_dependency_matches() = dependencyMatchPattern(
          values.predicate.trimmed(), values.subjectType.trimmed(), values.objectType.trimmed(),
          {dependencyMatchNode(QStringLiteral("verb"), values.verbPos.trimmed()),
           dependencyMatchNode(QStringLiteral("subject"), std::nullopt, values.subjectDependency.trimmed()),
           dependencyMatchNode(QStringLiteral("object"), std::nullopt, values.objectDependency.trimmed())},
          {dependencyMatchEdge(QStringLiteral("subject")), dependencyMatchEdge(QStringLiteral("object"))});
      break;
  }
  return pattern;
}

}  // namespace features::plugin_manager::analysis
