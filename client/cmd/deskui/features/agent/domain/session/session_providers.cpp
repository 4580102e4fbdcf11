/*
 * Holds the chat session's own choices (generating flag, active run, effort, mode, selected goal)
 * as plain state, and derives from them and the current project what the panels read. The
 * functions at the top are the bodies of providers defined below them: each watches its inputs, so
 * a change of project, run or gateways runs it again. With no project or active run they give an
 * empty list or the fallback capabilities, not an error.
 */
#include "features/agent/domain/session/session_providers.h"

#include "core/connection/connection_providers.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/project_providers.h"

namespace features::agent {

ModelReasoningCapabilities watchCurrentModelReasoningCapabilities(core::state::Ref& ref) {
  const auto project = currentProjectValue(ref.watch(currentProjectProvider));
  const auto providers = ref.watch(llmProviderListProvider);
  // isLoading is not tested: a provider list that still has its value while it is read again goes
  // on being used.
  if (!project || !providers.hasValue() || providers.hasError()) return ModelReasoningCapabilities::fallback();
  for (const ProviderDetail& provider : providers.requireValue()) {
    if (provider.providerId == project->providerId) return provider.reasoningCapabilities;
  }
  return ModelReasoningCapabilities::fallback();
}

QCoro::Task<QList<GoalRuntime>> loadCurrentProjectGoals(core::state::Ref& ref) {
  auto goals = ref.watch(chatSessionGatewaysProvider).goals;
  auto waitProject = ref.watch(currentProjectProvider.future());
  // The parameter is a reference, so the coroutine takes its own Ref before it first suspends. The
  // watches above also come before that point.
  auto self = ref;
  const std::optional<ChatProject> project = co_await std::move(waitProject);
  // The project is tested first: without one, the account is not waited for. A false answer from
  // that wait also ends in an empty list, before the gateway is called.
  if (!project || !co_await core::connection::untilTheAccountIsTold(self)) co_return QList<GoalRuntime>{};
  co_return co_await goals->listGoals(project->id);
}

QCoro::Task<QList<RunGuidanceRuntime>> loadActiveRunGuidance(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  // Follows the executing run only. watchCurrentRunId can fall back on the run list, but a run
  // chosen that way gets no guidance here.
  const auto runId = ref.watch(activeExecutionRunIdProvider);
  if (!runId || runId->isEmpty()) co_return QList<RunGuidanceRuntime>{};
  QList<RunGuidanceRuntime> entries = co_await runs->listRunGuidance(*runId);
  // Keeps the entries without a sub-agent target, in their order: targets "", "a", "" leave the
  // first and the third.
  entries.removeIf([](const RunGuidanceRuntime& entry) { return !entry.targetSubAgentId.isEmpty(); });
  co_return entries;
}

}  // namespace features::agent

namespace features::agent {

const core::state::StateProvider<bool> isGeneratingProvider([](core::state::Ref&) { return false; },
                                                            {.name = "isGeneratingProvider"});

// Empty until a run executes. While set, it wins over the run list in watchCurrentRunId and has
// the run watched whatever status the list shows. Readers take an empty string as no run.
const core::state::StateProvider<std::optional<QString>> activeExecutionRunIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "activeExecutionRunIdProvider"});

const core::state::StateProvider<bool> chatProjectFilesVisibleProvider([](core::state::Ref&) { return false; },
                                                                       {.name = "chatProjectFilesVisibleProvider"});

const core::state::StateProvider<RunReasoningEffort> reasoningEffortProvider(
    [](core::state::Ref&) { return RunReasoningEffort::automatic; }, {.name = "reasoningEffortProvider"});

const core::state::Provider<ModelReasoningCapabilities> currentModelReasoningCapabilitiesProvider(
    watchCurrentModelReasoningCapabilities, {.name = "currentModelReasoningCapabilitiesProvider"});

// The chosen effort stays untouched in its own state; only this result changes with the model, so
// the choice counts again when the project's provider changes.
const core::state::Provider<RunReasoningEffort> effectiveReasoningEffortProvider(
    [](core::state::Ref& ref) {
      return ref.watch(currentModelReasoningCapabilitiesProvider).effectiveEffort(ref.watch(reasoningEffortProvider));
    },
    {.name = "effectiveReasoningEffortProvider"});

const core::state::Family<core::state::StateProvider<RunCollaborationMode>, QString> runCollaborationModeProvider(
    [](core::state::Ref&, const QString&) { return RunCollaborationMode::execute; },
    {.name = "runCollaborationModeProvider"});

const core::state::FutureProvider<QList<GoalRuntime>> currentProjectGoalsProvider(
    loadCurrentProjectGoals, {.name = "currentProjectGoalsProvider", .sessionScoped = true});

const core::state::StateProvider<std::optional<QString>> selectedGoalIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedGoalIdProvider"});

const core::state::Provider<std::optional<GoalRuntime>> selectedGoalProvider(
    [](core::state::Ref& ref) -> std::optional<GoalRuntime> {
      const auto id = ref.watch(selectedGoalIdProvider);
      const auto goals = ref.watch(currentProjectGoalsProvider);
      // While the goals are read again nothing is selected, though the id is kept: the goal
      // returns with the new list if it is still in it.
      if (!id || !goals.hasValue() || goals.hasError() || goals.isLoading()) return std::nullopt;
      for (const GoalRuntime& goal : goals.requireValue()) {
        if (goal.goalId == *id) return goal;
      }
      return std::nullopt;
    },
    {.name = "selectedGoalProvider"});

const core::state::FutureProvider<QList<RunGuidanceRuntime>> activeRunGuidanceProvider(
    loadActiveRunGuidance, {.name = "activeRunGuidanceProvider"});

const core::state::Provider<RunGuidanceSubmitter> runGuidanceSubmitterProvider(
    [](core::state::Ref& ref) -> RunGuidanceSubmitter {
      auto runs = ref.watch(chatSessionGatewaysProvider).runs;
      // The submitter holds its own copy of runs, so one kept by a caller goes on using the
      // gateway it was built with. It does not invalidate the guidance list; the run watch does,
      // on a guidanceChanged signal.
      return [runs](QString runId, QString content, RunGuidanceRuntimeMode mode,
                    std::optional<QList<ChatAttachment>> attachments) {
        return runs->guideRun(std::move(runId), std::move(content), mode, std::move(attachments));
      };
    },
    {.name = "runGuidanceSubmitterProvider"});

}  // namespace features::agent
