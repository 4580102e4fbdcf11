#pragma once

// The small shared values of the chat session: whether a run is being generated and which, the
// goal chosen for the next run and the guidance of the running one, the reasoning effort sent,
// the collaboration mode per thread, and whether the project files panel is open.

#include "core/state/state.h"
#include "features/agent/domain/models/goal_runtime.h"
#include "features/agent/domain/models/reasoning_config.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::agent {

// True while a send or a resumed run of the message list is in progress.
extern const core::state::StateProvider<bool> isGeneratingProvider;

// The run the message list is streaming, or none.
extern const core::state::StateProvider<std::optional<QString>> activeExecutionRunIdProvider;

// Whether the project files panel is shown beside the chat; the send path opens it for a run's
// first artifact.
extern const core::state::StateProvider<bool> chatProjectFilesVisibleProvider;

// The effort chosen in the composer.
extern const core::state::StateProvider<RunReasoningEffort> reasoningEffortProvider;

// The reasoning capabilities of the current project's model provider, or the fallback.
[[nodiscard]] ModelReasoningCapabilities watchCurrentModelReasoningCapabilities(core::state::Ref& ref);
extern const core::state::Provider<ModelReasoningCapabilities> currentModelReasoningCapabilitiesProvider;

// The effort a run is started with: the chosen one when supported, else automatic.
extern const core::state::Provider<RunReasoningEffort> effectiveReasoningEffortProvider;

extern const core::state::Family<core::state::StateProvider<RunCollaborationMode>, QString>
    runCollaborationModeProvider;

// The goals of the current project; without one the empty list, without a call.
QCoro::Task<QList<GoalRuntime>> loadCurrentProjectGoals(core::state::Ref& ref);
extern const core::state::FutureProvider<QList<GoalRuntime>> currentProjectGoalsProvider;

extern const core::state::StateProvider<std::optional<QString>> selectedGoalIdProvider;

// The chosen goal among the current project's goals; none while they load or failed.
extern const core::state::Provider<std::optional<GoalRuntime>> selectedGoalProvider;

// The guidance entries of the active run addressed to the run itself.
QCoro::Task<QList<RunGuidanceRuntime>> loadActiveRunGuidance(core::state::Ref& ref);
extern const core::state::FutureProvider<QList<RunGuidanceRuntime>> activeRunGuidanceProvider;

using RunGuidanceSubmitter = std::function<QCoro::Task<RunGuidanceRuntime>(
    QString runId, QString content, RunGuidanceRuntimeMode mode, std::optional<QList<ChatAttachment>> attachments)>;
extern const core::state::Provider<RunGuidanceSubmitter> runGuidanceSubmitterProvider;

}  // namespace features::agent
