/*
 * Computes the picker's search results, its starting and select-all selections, and the budget and
 * badge values. Every function works from its arguments and keeps no state. Seeding and select all
 * both ask the state's canSelect(), so neither adds a skill that cannot be selected.
 */
#include "features/agent/workbench/presentation/skills/skill_picker_rules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace features::agent {

QList<SkillInfo> filterSkillsForQuery(const QList<SkillInfo>& skills, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return skills;
  QList<SkillInfo> out;
  for (const SkillInfo& skill : skills) {
    bool match = skill.title.toLower().contains(q) || skill.description.toLower().contains(q);
    for (const QString& tag : skill.tags) match = match || tag.toLower().contains(q);
    if (match) out.append(skill);
  }
  return out;
}

QStringList seedSkillSelection(const AvailableSkillsState& state, const QStringList& projectSkillIds) {
  QStringList seeded;
  for (const SkillInfo& skill : state.skills) {
    // The last test keeps an id that the state lists twice from being seeded twice.
    if (projectSkillIds.contains(skill.skillId) && state.canSelect(skill) && !seeded.contains(skill.skillId)) {
      seeded.append(skill.skillId);
    }
  }
  return seeded;
}

// Ids already in the selection stay, even ones that cannot be selected now.
QStringList selectAllSkills(const AvailableSkillsState& state, QStringList selection) {
  for (const SkillInfo& skill : state.skills) {
    if (state.canSelect(skill) && !selection.contains(skill.skillId)) selection.append(skill.skillId);
  }
  return selection;
}

double SkillTokenBudget::fraction() const {
  // A budget of zero or less counts as full, which also avoids dividing by zero.
  if (max <= 0) return 1.0;
  return std::clamp(static_cast<double>(used) / max, 0.0, 1.0);
}

// 2500 of 8000 gives 31; 9000 of 8000 is clamped to 100, so only over() tells an overrun.
int SkillTokenBudget::percent() const { return static_cast<int>(std::lround(fraction() * 100)); }

SkillDependencyBadgeKind skillDependencyBadgeKind(const std::optional<SkillDependencyInspection>& inspection,
                                                  bool canSelect) {
  if (!inspection) return SkillDependencyBadgeKind::checking;
  if (!canSelect) {
    // One status waiting for input decides the badge, whatever the others say.
    const bool input = std::any_of(inspection->statuses.begin(), inspection->statuses.end(), [](const auto& status) {
      return status.state == SkillDependencyState::userInputRequired;
    });
    return input ? SkillDependencyBadgeKind::inputRequired : SkillDependencyBadgeKind::missing;
  }
  if (inspection->requiresApproval) return SkillDependencyBadgeKind::approval;
  return SkillDependencyBadgeKind::ready;
}

}  // namespace features::agent
