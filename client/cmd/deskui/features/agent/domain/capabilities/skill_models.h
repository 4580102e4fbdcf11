#pragma once

// The agent's skills, the node agent's verdicts on their declared dependencies, the install of
// a missing dependency from the MCP market, the community repository sync and the impact of
// removing an MCP server. Client records, apart from the wire messages of the same names.

#include "features/agent/domain/capabilities/mcp_models.h"
#include "features/agent/domain/models/run_approval.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace features::agent {

// Each wire value not listed (the protocol's unspecified value included) reads as the fallback
// named in its comment.
enum class SkillCategory { unspecified, role, domain, workflow, coding };                      // unspecified
enum class SkillRuntimeKind { python, node, java, dotnet, go, deno, bun };                      // python
enum class SkillDependencyState { available, missing, userInputRequired, incompatible };        // incompatible
enum class SkillDependencyReason {                                                              // invalidDeclaration
  none,
  invalidDeclaration,
  toolUnavailable,
  mcpServerUnavailable,
  mcpToolUnavailable,
  runtimeUnavailable,
  resourceMissing,
  resourceDigestMismatch,
  secretRequired,
};
enum class RepoSyncStatus { idle, cloning, pulling, done, failed };                             // idle

[[nodiscard]] SkillCategory skillCategoryFromWire(int wire);
[[nodiscard]] SkillRuntimeKind skillRuntimeKindFromWire(int wire);
[[nodiscard]] SkillDependencyState skillDependencyStateFromWire(int wire);
[[nodiscard]] SkillDependencyReason skillDependencyReasonFromWire(int wire);
[[nodiscard]] RepoSyncStatus repoSyncStatusFromWire(int wire);

struct SkillToolDependency final {
  bool operator==(const SkillToolDependency&) const = default;
};
struct SkillMcpDependency final {
  QString serverId;
  QString marketId;
  QString toolName;
  bool operator==(const SkillMcpDependency&) const = default;
};
struct SkillRuntimeDependency final {
  SkillRuntimeKind kind = SkillRuntimeKind::python;
  bool operator==(const SkillRuntimeDependency&) const = default;
};
struct SkillResourceDependency final {
  bool operator==(const SkillResourceDependency&) const = default;
};
// A secret the node agent hands to one script of the skill through an environment variable.
struct SkillSecretDependency final {
  QString key;
  QString environmentName;
  QString scriptRelativePath;
  bool operator==(const SkillSecretDependency&) const = default;
};

using SkillRequirement = std::variant<SkillToolDependency, SkillMcpDependency, SkillRuntimeDependency,
                                      SkillResourceDependency, SkillSecretDependency>;

struct SkillDependency final {
  QString dependencyId;
  bool optional = false;
  SkillRequirement requirement;

  bool operator==(const SkillDependency&) const = default;

  [[nodiscard]] const SkillSecretDependency* secret() const { return std::get_if<SkillSecretDependency>(&requirement); }
  [[nodiscard]] const SkillMcpDependency* mcp() const { return std::get_if<SkillMcpDependency>(&requirement); }
};

struct SkillInfo final {
  QString skillId;
  QString title;
  QString description;
  // The skill's instruction text.
  QString content;
  SkillCategory category = SkillCategory::unspecified;
  bool isBuiltin = false;
  QStringList tags;
  int tokenEstimate = 0;
  // Declared dependencies without a requirement are left out.
  QList<SkillDependency> dependencies;

  bool operator==(const SkillInfo&) const = default;

  // The description; without one, the first two content lines that are not blank and do not
  // begin with "#", joined by a space.
  [[nodiscard]] QString shortDescription() const;
};

struct SkillDependencyStatus final {
  // None when the node agent named no dependency (or one without a requirement).
  std::optional<SkillDependency> dependency;
  SkillDependencyState state = SkillDependencyState::incompatible;
  SkillDependencyReason reason = SkillDependencyReason::invalidDeclaration;
  // The SHA-256 of the script that will consume a secret; 32 bytes when valid.
  QByteArray resolvedConsumerSha256;

  bool operator==(const SkillDependencyStatus&) const = default;

  // A missing MCP server that this client can install from the market: a market id and a tool
  // name but no server id (each tested trimmed).
  [[nodiscard]] bool isHostInstallable() const;
  // A required secret the user can type in before a run.
  [[nodiscard]] bool awaitsSecretInput() const;
};

struct SkillDependencyInspection final {
  QString skillId;
  bool readyForSelection = false;
  bool requiresApproval = false;
  QList<SkillDependencyStatus> statuses;
  QList<WireMessageCopy> requiredAccesses;  // AgentResourceAccess, shown as they are

  bool operator==(const SkillDependencyInspection&) const = default;
};

struct SkillDependencyInstallPlan final {
  QString skillId;
  QString dependencyId;
  // Exactly 32 bytes.
  QByteArray dependencyDigest;
  MCPServerInstallPlan mcpServerPlan;

  bool operator==(const SkillDependencyInstallPlan&) const = default;
};

struct SkillDependencyInstallResult final {
  SkillDependencyInspection inspection;
};

struct RepoSyncState final {
  RepoSyncStatus status = RepoSyncStatus::idle;
  // The node agent's progress or failure text, or a public failure message.
  QString message;
  int skillCount = 0;

  bool operator==(const RepoSyncState&) const = default;

  [[nodiscard]] bool isRunning() const {
    return status == RepoSyncStatus::cloning || status == RepoSyncStatus::pulling;
  }
};

struct SkillMCPRemovalImpact final {
  QString skillId;
  QString skillTitle;
  QString dependencyId;
  bool required = false;
  QString toolName;

  bool operator==(const SkillMCPRemovalImpact&) const = default;
};

struct MCPServerRemovalImpactPlan final {
  // Exactly 32 bytes: passed to the removal with whether any impact exists.
  QByteArray impactDigest;
  QList<SkillMCPRemovalImpact> impacts;

  bool operator==(const MCPServerRemovalImpactPlan&) const = default;
};

}  // namespace features::agent
