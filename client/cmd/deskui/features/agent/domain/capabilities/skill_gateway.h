#pragma once

// The node agent's skill service as the client reaches it. Answers are checked before use;
// failures are raised as the public failures, or as state errors for a missing channel and
// for plans or impacts that cannot be used.

#include "core/async/stream.h"
#include "features/agent/domain/capabilities/skill_models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

namespace features::agent {

class SkillGateway {
 public:
  virtual ~SkillGateway() = default;

  // In the node agent's order.
  virtual QCoro::Task<QList<SkillInfo>> listSkills() = 0;
  // By the skill id each inspection names; a later one for the same id wins. An empty list is
  // answered without a call.
  virtual QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList skillIds) = 0;
  // "Invalid Skill dependency install plan" for a plan without a 32-byte digest or of another kind.
  virtual QCoro::Task<SkillDependencyInstallPlan> prepareDependencyInstall(QString skillId, QString dependencyId) = 0;
  // The secrets the user entered go once, with the user's approval, and are not kept.
  virtual QCoro::Task<SkillDependencyInstallResult> installDependency(SkillDependencyInstallPlan plan,
                                                                      QList<MCPInstallSecretInput> secrets) = 0;
  // The answer as it stands: a failed sync is a failed state, not an exception.
  virtual QCoro::Task<RepoSyncState> syncSkillRepo(bool force) = 0;
  // One state per event (300 s deadline, no reconnect; errors reach the listener as they come).
  // Without a channel: a stream that ends at once.
  virtual core::async::Stream<RepoSyncState> watchSyncStatus() = 0;
  // Refuses a blank id ("must not be empty") before any call.
  virtual QCoro::Task<MCPServerRemovalImpactPlan> analyzeMCPServerRemoval(QString serverId) = 0;
};

}  // namespace features::agent
