#pragma once

// The client's state of the agent's skills and the rules built on it: which skills may be
// selected, which secrets a selection needs before a run, what it costs in tokens; the state
// of the community repository sync; the tool catalogue; and the save of a project's skills.
// The holders live as long as the root scope.

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/agent/domain/capabilities/capability_gateways.h"
#include "features/agent/domain/models/run_info.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace features::agent {

struct AvailableSkillsState final {
  bool isLoading = false;
  QList<SkillInfo> skills;
  QHash<QString, SkillDependencyInspection> inspections;
  // The public message of the last failed load.
  std::optional<QString> error;

  bool operator==(const AvailableSkillsState&) const = default;

  // The skills stay, the error is cleared.
  [[nodiscard]] AvailableSkillsState copyWith(std::optional<bool> loading,
                                              QHash<QString, SkillDependencyInspection> nextInspections) const {
    return AvailableSkillsState{loading.value_or(isLoading), skills, std::move(nextInspections), std::nullopt};
  }

  // Without declared dependencies always; otherwise the inspection is ready, or every required
  // status with a dependency is a secret waiting for input (and there is at least one).
  [[nodiscard]] bool canSelect(const SkillInfo& skill) const;
  // The secrets the selected skills need before a run, in selection order; none when the
  // selection cannot run as it stands (an unknown or uninspected skill, an unmet requirement).
  [[nodiscard]] std::optional<QList<SkillSecretInputRequirement>> secretInputRequirements(
      const QStringList& selectedSkillIds) const;
  [[nodiscard]] int totalTokens(const QSet<QString>& selectedIds) const;
};

class AvailableSkillsNotifier final : public core::state::Notifier<AvailableSkillsState> {
 public:
  // Starts empty, loads nothing, and loads again whenever the host capability revision changes.
  AvailableSkillsState build() override;

  // Never fails: a failure ends in the state's error with the skills shown before.
  QCoro::Task<void> load();
  // The plan, or the public message of the failure; the state is not touched.
  QCoro::Task<std::pair<std::optional<SkillDependencyInstallPlan>, std::optional<QString>>> prepareDependencyInstall(
      QString skillId, QString dependencyId);
  // None on success (the skill's inspection replaced), else the public message.
  QCoro::Task<std::optional<QString>> installDependency(SkillDependencyInstallPlan plan,
                                                        QList<MCPInstallSecretInput> secrets);

 private:
  SkillGateway* gateway_ = nullptr;
};

extern const core::state::NotifierProvider<AvailableSkillsNotifier> availableSkillsProvider;

class RepoSyncNotifier final : public core::state::Notifier<RepoSyncState> {
 public:
  RepoSyncState build() override;

  // Ends when the sync is over, failed or its progress stream closed; a finished sync reloads
  // the skills. Never fails.
  QCoro::Task<void> sync();
  // One status query; a failure is ignored.
  QCoro::Task<void> checkStatus();

 private:
  SkillGateway* gateway_ = nullptr;
};

extern const core::state::NotifierProvider<RepoSyncNotifier> skillRepoSyncProvider;

class AvailableToolsNotifier final : public core::state::Notifier<AvailableToolsState> {
 public:
  AvailableToolsState build() override;
  // Never fails: a failure keeps the tools with the error.
  QCoro::Task<void> load();

 private:
  ToolGateway* gateway_ = nullptr;
};

extern const core::state::NotifierProvider<AvailableToolsNotifier> availableToolsProvider;

// What the user did in a picker: the ids ticked, in the order ticked, and the ids unticked. It is
// applied to the selection as the node agent holds it, so that what another place selected
// meanwhile stays and nothing the user did not untick is dropped.
struct SelectionChanges final {
  QStringList ticked;
  QStringList unticked;

  bool operator==(const SelectionChanges&) const = default;
  [[nodiscard]] bool isEmpty() const { return ticked.isEmpty() && unticked.isEmpty(); }
  // The unticked ids go, the ticked ones not held yet join at the end; the rest keeps its order.
  [[nodiscard]] QStringList appliedTo(QStringList ids) const;
  // Whether ids holds every tick and no untick.
  [[nodiscard]] bool heldBy(const QStringList& ids) const;
  // Each id behind a prefix (a knowledge base's "kb/").
  [[nodiscard]] SelectionChanges prefixed(const QString& prefix) const;
};

// The changes that turn before (what a picker opened on) into after (what it shows).
[[nodiscard]] SelectionChanges selectionChanges(const QStringList& before, const QStringList& after);

// The skills and the tools a project selects: two lists of the node agent, one store each per
// project id, shared by the pickers and the chat. A picker that opens on the project as listed
// seeds the store with it. A change is what the user ticked and unticked; each write reads the
// list the node agent holds and sends it with those changes, so that another device's choice
// stays; the store shows the answer, and a failed write reads the list back.
class ProjectSkillsStore final : public core::state::RecordStore<QStringList> {
 public:
  explicit ProjectSkillsStore(QString projectId) : projectId_(std::move(projectId)) {}

 protected:
  QCoro::Task<QStringList> readRecord() override;
  QCoro::Task<QStringList> writeRecord(QStringList skillIds) override;
  // What the user ticked is held and what they unticked is not; the rest is another place's.
  [[nodiscard]] bool holdsChanges(const QStringList& basis, const QStringList& asked,
                                  const QStringList& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }

 private:
  QString projectId_;
};

class ProjectToolIdsStore final : public core::state::RecordStore<QStringList> {
 public:
  explicit ProjectToolIdsStore(QString projectId) : projectId_(std::move(projectId)) {}

 protected:
  QCoro::Task<QStringList> readRecord() override;
  QCoro::Task<QStringList> writeRecord(QStringList toolIds) override;
  [[nodiscard]] bool holdsChanges(const QStringList& basis, const QStringList& asked,
                                  const QStringList& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }

 private:
  QString projectId_;
};

extern const core::state::Family<core::state::NotifierProvider<ProjectSkillsStore>, QString> projectSkillsStoreProvider;
extern const core::state::Family<core::state::NotifierProvider<ProjectToolIdsStore>, QString> projectToolIdsStoreProvider;

// Stores what the user ticked and unticked through the project's store. The outcome says what the
// node agent holds afterwards; the caller shows it on the project (or, when it was not kept, says so).
QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedSkills(core::state::Ref& ref, QString projectId,
                                                                                 SelectionChanges changes);
QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedSkills(core::state::ProviderContainer& container,
                                                                                 QString projectId, SelectionChanges changes);
// The same for the project's tool ids (the knowledge base picker's "kb/" ids among the others).
QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedToolIds(core::state::ProviderContainer& container,
                                                                                  QString projectId, SelectionChanges changes);

}  // namespace features::agent
