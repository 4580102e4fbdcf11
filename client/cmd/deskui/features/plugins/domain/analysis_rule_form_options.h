#pragma once

// The option sets the rule editor's selects offer, filed by group as the dictionary facade lists them.

#include <QList>
#include <QString>
#include <map>

namespace features::plugin_manager::analysis {

enum class RuleFormOptionGroup { entityType, relationPredicate, dependencyRole, tokenPos, windowTokens };

struct RuleFormOption final {
  QString value;
  QString label;
  bool operator==(const RuleFormOption&) const = default;
};

struct AnalysisRuleFormOptions final {
  std::map<RuleFormOptionGroup, QList<RuleFormOption>> groups;
  // The group's options in the order received; empty when the group is missing.
  [[nodiscard]] QList<RuleFormOption> optionsFor(RuleFormOptionGroup group) const {
    const auto it = groups.find(group);
    return it == groups.end() ? QList<RuleFormOption>() : it->second;
  }
  bool operator==(const AnalysisRuleFormOptions&) const = default;
};

}  // namespace features::plugin_manager::analysis
