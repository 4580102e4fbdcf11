/*
 * Turns skill, repository sync and tool calls to the gateways into observable state, and turns
 * picker changes into saves of a project's lists. The notifiers follow one pattern: take an alive
 * token, await the gateway, and test the token before touching state again; failures become a
 * public message or, for a status query, nothing. Selection rules read only the loaded skills and
 * inspections, so they answer anew after each load. The project stores work in differences: a
 * wanted list is reduced to ticks and unticks against the stored list, and these are applied to a
 * list read just before the save.
 */
#include "features/agent/domain/capabilities/skill_state.h"

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/paging/stream_ended.h"
#include "core/services/public_failure.h"

#include <algorithm>
#include <memory>

namespace features::agent {

namespace {

QString publicMessage(const std::exception_ptr& error) { return core::services::publicErrorMessage(error); }

}  // namespace

// Statuses without a dependency, and those of optional ones, neither block nor help. With a
// waiting required secret and a missing optional tool the answer is true; with the missing
// optional tool alone no secret was met and the answer is false.
bool AvailableSkillsState::canSelect(const SkillInfo& skill) const {
  if (skill.dependencies.isEmpty()) {
    return true;
  }
  const auto inspection = inspections.constFind(skill.skillId);
  // Dependencies that were not inspected count as unmet, which is also the case while a load runs,
  // since it empties the inspections.
  if (inspection == inspections.constEnd()) {
    return false;
  }
  if (inspection->readyForSelection) {
    return true;
  }
  bool metSecret = false;
  for (const auto& status : inspection->statuses) {
    if (!status.dependency || status.dependency->optional) {
      continue;
    }
    if (!status.awaitsSecretInput()) {
      return false;
    }
    metSecret = true;
  }
  return metSecret;
}

// An empty list means that nothing has to be typed in, while nullopt means that the selection
// cannot run; callers must keep the two apart.
std::optional<QList<SkillSecretInputRequirement>> AvailableSkillsState::secretInputRequirements(
    const QStringList& selectedSkillIds) const {
  // The pointers refer into skills, which this const method leaves unchanged. Of two skills with
  // one id the later one wins, because insert replaces the value.
  QHash<QString, const SkillInfo*> byId;
  for (const auto& skill : skills) {
    byId.insert(skill.skillId, &skill);
  }
  QList<SkillSecretInputRequirement> requirements;
  for (const auto& id : selectedSkillIds) {
    const SkillInfo* skill = byId.value(id, nullptr);
    if (skill == nullptr) {
      return std::nullopt;
    }
    if (skill->dependencies.isEmpty()) {
      continue;
    }
    const auto inspection = inspections.constFind(id);
    if (inspection == inspections.constEnd() || !canSelect(*skill)) {
      return std::nullopt;
    }
    for (const auto& status : inspection->statuses) {
      // Points into the variant held by this status, or is null when there is no dependency or it
      // is of another kind.
      const SkillSecretDependency* secret = status.dependency ? status.dependency->secret() : nullptr;
      if (secret == nullptr) {
        continue;
      }
      // The digest comes from the status and not from the declaration, so it belongs to the script
      // as the inspection resolved it.
      if (status.awaitsSecretInput()) {
        requirements.append(SkillSecretInputRequirement{skill->skillId, skill->title, status.dependency->dependencyId,
                                                        secret->key, secret->environmentName,
                                                        secret->scriptRelativePath, status.resolvedConsumerSha256,
                                                        status.dependency->optional});
      } else if (!status.dependency->optional) {
        // This also applies to a skill whose inspection is ready: canSelect accepts it, but a
        // required secret that does not await input still ends the whole answer. An optional one
        // is passed over.
        return std::nullopt;
      }
    }
  }
  return requirements;
}

// Walks the listed skills and not the ids, so an unknown id adds nothing and an id listed twice,
// with 100 and 7 tokens, adds 107.
int AvailableSkillsState::totalTokens(const QSet<QString>& selectedIds) const {
  int total = 0;
  for (const auto& skill : skills) {
    if (selectedIds.contains(skill.skillId)) {
      total += skill.tokenEstimate;
    }
  }
  return total;
}

AvailableSkillsState AvailableSkillsNotifier::build() {
  gateway_ = ref().read(skillGatewayProvider);
  // A null previous value counts as a change. The task is dropped on purpose: load turns gateway
  // failures into state, so no caller has to wait for it.
  ref().listen(hostCapabilityRevisionProvider, [this](const int* previous, const int& next) {
    if (previous == nullptr || *previous != next) {
      (void)load();
    }
  });
  return AvailableSkillsState{};
}

QCoro::Task<void> AvailableSkillsNotifier::load() {
  auto alive = token();
  // copyWith replaces the inspections with an empty set and clears the error, so until the load
  // ends only skills without dependencies can be selected.
  setState(state().copyWith(true, {}));
  try {
    const auto skills = co_await gateway_->listSkills();
    if (!alive.isAlive()) co_return;
    QStringList ids;
    for (const auto& skill : skills) {
      ids.append(skill.skillId);
    }
    auto inspections = co_await gateway_->inspectSkillDependencies(ids);
    if (!alive.isAlive()) co_return;
    // Skills and inspections are published together, after both calls. A new list is therefore
    // never shown with inspections of the old one.
    setState(AvailableSkillsState{false, skills, std::move(inspections), std::nullopt});
  } catch (...) {
    if (!alive.isAlive()) co_return;
    // The skills are those of the current state, not a list just fetched: when the inspection
    // fails, that new list is dropped.
    setState(AvailableSkillsState{false, state().skills, {}, publicMessage(std::current_exception())});
  }
}

QCoro::Task<std::pair<std::optional<SkillDependencyInstallPlan>, std::optional<QString>>>
AvailableSkillsNotifier::prepareDependencyInstall(QString skillId, QString dependencyId) {
  using Result = std::pair<std::optional<SkillDependencyInstallPlan>, std::optional<QString>>;
  try {
    // Nothing of the notifier is used after this await, so no alive token is needed.
    auto plan = co_await gateway_->prepareDependencyInstall(skillId, dependencyId);
    co_return Result{std::move(plan), std::nullopt};
  } catch (...) {
    co_return Result{std::nullopt, publicMessage(std::current_exception())};
  }
}

QCoro::Task<std::optional<QString>> AvailableSkillsNotifier::installDependency(SkillDependencyInstallPlan plan,
                                                                              QList<MCPInstallSecretInput> secrets) {
  auto alive = token();
  try {
    const auto result = co_await gateway_->installDependency(std::move(plan), std::move(secrets));
    // The install has succeeded even if the notifier is gone, so the answer is still success and
    // only the state update is skipped.
    if (!alive.isAlive()) co_return std::nullopt;
    // Read after the await, so that inspections loaded while the install ran are kept and only one
    // entry is replaced.
    auto inspections = state().inspections;
    inspections.insert(result.inspection.skillId, result.inspection);
    setState(state().copyWith(std::nullopt, std::move(inspections)));
    co_return std::nullopt;
  } catch (...) {
    co_return publicMessage(std::current_exception());
  }
}

RepoSyncState RepoSyncNotifier::build() {
  gateway_ = ref().read(skillGatewayProvider);
  return RepoSyncState{};
}

QCoro::Task<void> RepoSyncNotifier::checkStatus() {
  auto alive = token();
  try {
    const auto answer = co_await gateway_->syncSkillRepo(false);
    if (alive.isAlive()) setState(answer);
  } catch (...) {
    // A status query only: the state stays the last one read, nothing is made up.
  }
}

QCoro::Task<void> RepoSyncNotifier::sync() {
  auto alive = token();
  // Starts the reload without waiting for it, so sync can end before the skills are loaded. It
  // uses this, hence each call comes after an alive check.
  auto reloadSkills = [this] { (void)ref().read(availableSkillsProvider.notifier()).load(); };
  try {
    const auto first = co_await gateway_->syncSkillRepo(true);
    if (!alive.isAlive()) co_return;
    setState(first);
    // An answer that is already final needs no progress stream; waiting for one could miss an end
    // that has passed.
    if (!first.isRunning()) {
      if (first.status == RepoSyncStatus::done) reloadSkills();
      co_return;
    }
    // Resolves with the event that ended the wait, or none when the stream closed first.
    auto settled = std::make_shared<core::async::Completer<std::optional<RepoSyncState>>>();
    core::async::StreamHandlers<RepoSyncState> handlers;
    // The first event that is not running settles the wait, and events after it are ignored:
    // pulling, done, failed leaves the state at done.
    handlers.onData = [this, alive, settled](const RepoSyncState& event) {
      if (!alive.isAlive() || settled->isCompleted()) return;
      setState(event);
      if (!event.isRunning()) settled->complete(event);
    };
    // The error is thrown again by the wait below and ends in the catch block like a failed first
    // call.
    handlers.onError = [settled](std::exception_ptr error) { settled->completeError(std::move(error)); };
    handlers.onDone = [settled] { settled->complete(std::nullopt); };
    // Held as a local so that the subscription lives across the wait.
    const core::async::Subscription subscription = gateway_->watchSyncStatus().listen(std::move(handlers));
    const auto last = co_await settled->wait();
    if (!alive.isAlive()) co_return;
    if (!last) {
      // Closed while the sync still ran (also the empty stream of a missing channel): nothing
      // follows it any more, so it must not read as running.
      throw core::paging::StreamEnded(QStringLiteral("watchSyncStatus"), true);
    }
    // The state already shows this event, set by onData; only the reload is left to do.
    if (last->status == RepoSyncStatus::done) reloadSkills();
  } catch (...) {
    if (alive.isAlive()) setState(RepoSyncState{RepoSyncStatus::failed, publicMessage(std::current_exception()), 0});
  }
}

AvailableToolsState AvailableToolsNotifier::build() {
  gateway_ = ref().read(toolGatewayProvider);
  return AvailableToolsState{};
}

QCoro::Task<void> AvailableToolsNotifier::load() {
  auto alive = token();
  setState(state().copyWith(std::nullopt, true));
  try {
    auto tools = co_await gateway_->listAvailableTools();
    // Success builds a fresh state, which drops the error of an earlier failure.
    if (alive.isAlive()) setState(AvailableToolsState{false, std::move(tools), std::nullopt});
  } catch (...) {
    if (alive.isAlive()) setState(state().copyWith(publicMessage(std::current_exception()), false));
  }
}

// Unticks go first, so an id in both lists ends up held, at the end. Held b, z, a with b unticked
// and d, e ticked gives z, a, d, e.
QStringList SelectionChanges::appliedTo(QStringList ids) const {
  for (const QString& id : unticked) ids.removeAll(id);
  for (const QString& id : ticked) {
    if (!ids.contains(id)) ids.append(id);
  }
  return ids;
}

// Order and further ids do not matter, and empty changes are held by any list.
bool SelectionChanges::heldBy(const QStringList& ids) const {
  return std::all_of(ticked.begin(), ticked.end(), [&ids](const QString& id) { return ids.contains(id); }) &&
         std::none_of(unticked.begin(), unticked.end(), [&ids](const QString& id) { return ids.contains(id); });
}

SelectionChanges SelectionChanges::prefixed(const QString& prefix) const {
  SelectionChanges out;
  for (const QString& id : ticked) out.ticked.append(prefix + id);
  for (const QString& id : unticked) out.unticked.append(prefix + id);
  return out;
}

// Compares membership only: a mere reordering gives no changes, and a repeated id is reported
// once. From a, b, c to c, d, a, e the ticks are d, e and the untick is b.
SelectionChanges selectionChanges(const QStringList& before, const QStringList& after) {
  SelectionChanges changes;
  for (const QString& id : after) {
    if (!before.contains(id) && !changes.ticked.contains(id)) changes.ticked.append(id);
  }
  for (const QString& id : before) {
    if (!after.contains(id) && !changes.unticked.contains(id)) changes.unticked.append(id);
  }
  return changes;
}

namespace {

QCoro::Task<QStringList> readSkills(ProjectSelectionGateway* gateway, QString projectId) {
  co_return (co_await gateway->readSelection(std::move(projectId))).skillIds;
}

// Read first: the list is written whole, and what another device chose since the last answer stays.
QCoro::Task<QStringList> writeSkills(ProjectSelectionGateway* gateway, QString projectId, SelectionChanges changes) {
  const QStringList held = (co_await gateway->readSelection(projectId)).skillIds;
  const QStringList wanted = changes.appliedTo(held);
  // Compares order too, but appliedTo keeps the order of what stays, so changes already held give
  // an equal list and no save is sent.
  if (wanted == held) co_return held;
  co_return (co_await gateway->saveSelectedSkills(std::move(projectId), wanted)).skillIds;
}

QCoro::Task<QStringList> readToolIds(ProjectSelectionGateway* gateway, QString projectId) {
  co_return (co_await gateway->readSelection(std::move(projectId))).toolIds;
}

// Takes the same steps as writeSkills on the other list; a change to the merge rule belongs in
// both.
QCoro::Task<QStringList> writeToolIds(ProjectSelectionGateway* gateway, QString projectId, SelectionChanges changes) {
  const QStringList held = (co_await gateway->readSelection(projectId)).toolIds;
  const QStringList wanted = changes.appliedTo(held);
  if (wanted == held) co_return held;
  co_return (co_await gateway->saveSelectedToolIds(std::move(projectId), wanted)).toolIds;
}

template <class Store>
QCoro::Task<core::state::RecordChange<QStringList>> changeSelection(Store& store, SelectionChanges changes) {
  // Hands the store an edit instead of a finished list, so the changes apply to whatever list the
  // store passes in. The lambda owns the changes, as it may run after this function has returned.
  return store.change([changes = std::move(changes)](QStringList& ids) { ids = changes.appliedTo(ids); });
}

}  // namespace

QCoro::Task<QStringList> ProjectSkillsStore::readRecord() {
  return readSkills(ref().read(projectSelectionGatewayProvider), projectId_);
}

// The store passes a whole list, which is reduced to its difference from the stored one. Without a
// stored list each id counts as ticked and none as unticked.
QCoro::Task<QStringList> ProjectSkillsStore::writeRecord(QStringList skillIds) {
  return writeSkills(ref().read(projectSelectionGatewayProvider), projectId_,
                     selectionChanges(record().stored.value_or(QStringList{}), skillIds));
}

// With basis x and asked x, a, the answer x, a, z still holds the change, because z is not part of
// the difference.
bool ProjectSkillsStore::holdsChanges(const QStringList& basis, const QStringList& asked,
                                      const QStringList& answer) const {
  return selectionChanges(basis, asked).heldBy(answer);
}

QCoro::Task<QStringList> ProjectToolIdsStore::readRecord() {
  return readToolIds(ref().read(projectSelectionGatewayProvider), projectId_);
}

QCoro::Task<QStringList> ProjectToolIdsStore::writeRecord(QStringList toolIds) {
  return writeToolIds(ref().read(projectSelectionGatewayProvider), projectId_,
                      selectionChanges(record().stored.value_or(QStringList{}), toolIds));
}

bool ProjectToolIdsStore::holdsChanges(const QStringList& basis, const QStringList& asked,
                                       const QStringList& answer) const {
  return selectionChanges(basis, asked).heldBy(answer);
}

// Not a coroutine: ref is used only during the call and is not kept by the returned task.
QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedSkills(core::state::Ref& ref, QString projectId,
                                                                                 SelectionChanges changes) {
  return changeSelection(ref.read(projectSkillsStoreProvider(projectId).notifier()), std::move(changes));
}

QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedSkills(core::state::ProviderContainer& container,
                                                                                 QString projectId, SelectionChanges changes) {
  return changeSelection(container.read(projectSkillsStoreProvider(projectId).notifier()), std::move(changes));
}

QCoro::Task<core::state::RecordChange<QStringList>> updateProjectSelectedToolIds(core::state::ProviderContainer& container,
                                                                                  QString projectId, SelectionChanges changes) {
  return changeSelection(container.read(projectToolIdsStoreProvider(projectId).notifier()), std::move(changes));
}

}  // namespace features::agent

namespace features::agent {

// A const at namespace scope would be local to this source file; the extern declarations in the
// included header give these definitions external linkage.
const core::state::NotifierProvider<AvailableSkillsNotifier> availableSkillsProvider(
    {.name = "availableSkillsProvider"});

const core::state::NotifierProvider<RepoSyncNotifier> skillRepoSyncProvider({.name = "skillRepoSyncProvider"});

const core::state::NotifierProvider<AvailableToolsNotifier> availableToolsProvider({.name = "availableToolsProvider"});

// The project id is the key and the constructor argument, so two projects never share a store.
const core::state::Family<core::state::NotifierProvider<ProjectSkillsStore>, QString> projectSkillsStoreProvider(
    {.name = "projectSkillsStoreProvider"});

const core::state::Family<core::state::NotifierProvider<ProjectToolIdsStore>, QString> projectToolIdsStoreProvider(
    {.name = "projectToolIdsStoreProvider"});

}  // namespace features::agent
