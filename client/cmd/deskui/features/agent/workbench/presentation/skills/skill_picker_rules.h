#pragma once

// The rules of the skill picker that do not draw: search, the first preselection, select all,
// the token budget and the dependency badge's verdict.

#include "features/agent/domain/capabilities/skill_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::agent {

inline constexpr int kSkillTokenBudget = 8000;

// Title, description or a tag contains the trimmed, lower-cased query; the input order stays.
[[nodiscard]] QList<SkillInfo> filterSkillsForQuery(const QList<SkillInfo>& skills, const QString& query);

// The project's saved skills that can be selected now, in the state's order. A saved skill that
// is no longer selectable is left out: it is not shown ticked, and a confirm leaves it as saved.
[[nodiscard]] QStringList seedSkillSelection(const AvailableSkillsState& state, const QStringList& projectSkillIds);

// Every selectable skill of the state, uncategorised ones included, appended after the
// selection in the state's order.
[[nodiscard]] QStringList selectAllSkills(const AvailableSkillsState& state, QStringList selection);

struct SkillTokenBudget final {
  int used = 0;
  int max = kSkillTokenBudget;
  [[nodiscard]] bool over() const { return used > max; }
  [[nodiscard]] double fraction() const;
  [[nodiscard]] int percent() const;
};

enum class SkillDependencyBadgeKind { checking, inputRequired, missing, approval, ready };

[[nodiscard]] SkillDependencyBadgeKind skillDependencyBadgeKind(const std::optional<SkillDependencyInspection>& inspection,
                                                                bool canSelect);

}  // namespace features::agent
