/*
 * Converts the skill service's wire numbers into client enums and derives a short description and
 * two yes-or-no answers from skill records. An unknown number becomes a fixed fallback for its
 * enum, so callers never see a value without an enumerator. The two answers require the
 * dependency's kind, its state and the reason to agree.
 */
#include "features/agent/domain/capabilities/skill_models.h"

#include "core/utils/text_rules.h"
#include "features/agent/domain/capabilities/wire_enum.h"

namespace features::agent {

namespace {

// Enums whose client positions are the wire values minus one; anything else is the fallback.
template <class Enum>
Enum shiftedByOne(int wire, Enum last, Enum fallback) {
  // Wire 1 is position 0, and the highest accepted number is the position of last plus one. Zero,
  // negative and larger numbers take the fallback before the cast.
  if (wire < 1 || wire > static_cast<int>(last) + 1) {
    return fallback;
  }
  return static_cast<Enum>(wire - 1);
}

}  // namespace

SkillCategory skillCategoryFromWire(int wire) { return enumByPosition(wire, SkillCategory::coding); }

SkillRuntimeKind skillRuntimeKindFromWire(int wire) {
  return shiftedByOne(wire, SkillRuntimeKind::bun, SkillRuntimeKind::python);
}

SkillDependencyState skillDependencyStateFromWire(int wire) {
  // Wire 3 has no case and gives incompatible, as unknown numbers do.
  switch (wire) {
    case 1: return SkillDependencyState::available;
    case 2: return SkillDependencyState::missing;
    case 4: return SkillDependencyState::userInputRequired;
    default: return SkillDependencyState::incompatible;
  }
}

SkillDependencyReason skillDependencyReasonFromWire(int wire) {
  return shiftedByOne(wire, SkillDependencyReason::secretRequired, SkillDependencyReason::invalidDeclaration);
}

RepoSyncStatus repoSyncStatusFromWire(int wire) {
  return shiftedByOne(wire, RepoSyncStatus::failed, RepoSyncStatus::idle);
}

QString SkillInfo::shortDescription() const {
  if (!description.isEmpty()) {
    return description;
  }
  if (content.isEmpty()) {
    return {};
  }
  // Takes the first two lines that are neither blank nor start with "#": "# Title", "", "Reads
  // files.", "Writes logs.", "More." gives "Reads files. Writes logs."
  QStringList kept;
  for (const auto& line : content.split(QLatin1Char('\n'))) {
    if (core::utils::isBlank(line) || line.startsWith(QLatin1Char('#'))) {
      continue;
    }
    kept.append(line);
    if (kept.size() == 2) {
      break;
    }
  }
  return core::utils::trimmed(kept.join(QLatin1Char(' ')));
}

bool SkillDependencyStatus::isHostInstallable() const {
  // Null when there is no dependency or it is of another kind, so the test below must check it
  // first.
  const SkillMcpDependency* server = dependency ? dependency->mcp() : nullptr;
  return server != nullptr && !core::utils::isBlank(server->marketId) && core::utils::isBlank(server->serverId) &&
         !core::utils::isBlank(server->toolName) && state == SkillDependencyState::missing &&
         reason == SkillDependencyReason::mcpServerUnavailable;
}

bool SkillDependencyStatus::awaitsSecretInput() const {
  // A SHA-256 digest is 32 bytes long, so an absent or shortened one gives false even when state
  // and reason fit.
  return dependency && dependency->secret() != nullptr && state == SkillDependencyState::userInputRequired &&
         reason == SkillDependencyReason::secretRequired && resolvedConsumerSha256.size() == 32;
}

}  // namespace features::agent
