#pragma once

// The small shared values of the chat session: whether a run is being generated and which, the
// goal chosen for the next run and the guidance of the running one, the reasoning effort sent,
// the collaboration mode per thread, and whether the project files panel is open.

#include "core/state/state.h"
#include "features/llm/domain/models/goal_runtime.h"
#include "features/llm/domain/models/reasoning_config.h"
#include "features/llm/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::llm {

// True while a send or a resumed run of the message list is in progress.
inline const core::state::StateProvider<bool> isGeneratingProvider([](core::state::Ref&) { return false; },
                                                                   {.name = "isGeneratingProvider"});

// The run the message list is streaming, or none.
inline const core::state::StateProvider<std::optional<QString>> activeExecutionRunIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "activeExecutionRunIdProvider"});

// Whether the project files panel is shown beside the chat; the send path opens it for a run's
// first artifact.
inline const core::state::StateProvider<bool> chatProjectFilesVisibleProvider([](core::state::Ref&) { return false; },
                                                                              {.name = "chatProjectFilesVisibleProvider"});

// The effort chosen in the composer.
inline const core::state::StateProvider<RunReasoningEffort> reasoningEffortProvider(
    [](core::state::Ref&) { return RunReasoningEffort::automatic; }, {.name = "reasoningEffortProvider"});

// The reasoning capabilities of the current project's model provider, or the fallback.
[[nodiscard]] ModelReasoningCapabilities watchCurrentModelReasoningCapabilities(core::state::Ref& ref);
inline const core::state::Provider<ModelReasoningCapabilities> currentModelReasoningCapabilitiesProvider(
    watchCurrentModelReasoningCapabilities, {.name = "currentModelReasoningCapabilitiesProvider"});

// The effort a run is started with: the chosen one when supported, else automatic.
inline const core::state::Provider<RunReasoningEffort> effectiveReasoningEffortProvider(
    [](core::state::Ref& ref) {
      return ref.watch(currentModelReasoningCapabilitiesProvider).effectiveEffort(ref.watch(reasoningEffortProvider));
    },
    {.name = "effectiveReasoningEffortProvider"});

inline const core::state::Family<core::state::StateProvider<RunCollaborationMode>, QString>
    runCollaborationModeProvider([](core::state::Ref&, const QString&) { return RunCollaborationMode::execute; },
                                 {.name = "runCollaborationModeProvider"});

// The goals of the current project; without one the empty list, without a call.
QCoro::Task<QList<GoalRuntime>> loadCurrentProjectGoals(core::state::Ref& ref);
inline const core::state::FutureProvider<QList<GoalRuntime>> currentProjectGoalsProvider(
    loadCurrentProjectGoals, {.name = "currentProjectGoalsProvider"});

inline const core::state::StateProvider<std::optional<QString>> selectedGoalIdProvider(
    [](core::state::Ref&) { return std::optional<QString>(); }, {.name = "selectedGoalIdProvider"});

// The chosen goal among the current project's goals; none while they load or failed.
inline const core::state::Provider<std::optional<GoalRuntime>> selectedGoalProvider(
    [](core::state::Ref& ref) -> std::optional<GoalRuntime> {
      const auto id = ref.watch(selectedGoalIdProvider);
      const auto goals = ref.watch(currentProjectGoalsProvider);
      if (!id || !goals.hasValue() || goals.hasError() || goals.isLoading()) return std::nullopt;
      for (const GoalRuntime& goal : goals.requireValue()) {
        if (goal.goalId == *id) return goal;
      }
      return std::nullopt;
    },
    {.name = "selectedGoalProvider"});

// The guidance entries of the active run addressed to the run itself.
QCoro::Task<QList<RunGuidanceRuntime>> loadActiveRunGuidance(core::state::Ref& ref);
inline const core::state::FutureProvider<QList<RunGuidanceRuntime>> activeRunGuidanceProvider(
    loadActiveRunGuidance, {.name = "activeRunGuidanceProvider"});

using RunGuidanceSubmitter = std::function<QCoro::Task<RunGuidanceRuntime>(
    QString runId, QString content, RunGuidanceRuntimeMode mode, std::optional<QList<ChatAttachment>> attachments)>;
inline const core::state::Provider<RunGuidanceSubmitter> runGuidanceSubmitterProvider(
    [](core::state::Ref& ref) -> RunGuidanceSubmitter {
      auto runs = ref.watch(chatSessionGatewaysProvider).runs;
      return [runs](QString runId, QString content, RunGuidanceRuntimeMode mode,
                    std::optional<QList<ChatAttachment>> attachments) {
        return runs->guideRun(std::move(runId), std::move(content), mode, std::move(attachments));
      };
    },
    {.name = "runGuidanceSubmitterProvider"});

}  // namespace features::llm
