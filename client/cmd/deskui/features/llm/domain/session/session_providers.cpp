/*
 * Derives three chat session values from watched providers: the reasoning capabilities of the
 * current project's model provider, that project's goals, and the active run's guidance. Without a
 * project or run the result is a fallback or an empty list, and no gateway method is called.
 */
#include "features/llm/domain/session/session_providers.h"

#include "features/llm/domain/capabilities/provider_lists.h"
#include "features/llm/domain/session/project_providers.h"

namespace features::llm {

ModelReasoningCapabilities watchCurrentModelReasoningCapabilities(core::state::Ref& ref) {
  const auto project = currentProjectValue(ref.watch(currentProjectProvider));
  const auto providers = ref.watch(llmProviderListProvider);
  // A list that still holds an old value after a failed reload counts as failed and gives the
  // fallback too.
  if (!project || !providers.hasValue() || providers.hasError()) return ModelReasoningCapabilities::fallback();
  for (const ProviderDetail& provider : providers.requireValue()) {
    if (provider.providerId == project->providerId) return provider.reasoningCapabilities;
  }
  return ModelReasoningCapabilities::fallback();
}

QCoro::Task<QList<GoalRuntime>> loadCurrentProjectGoals(core::state::Ref& ref) {
  auto goals = ref.watch(chatSessionGatewaysProvider).goals;
  // Both dependencies are watched before the first co_await, so ref is not touched after a
  // suspension.
  auto waitProject = ref.watch(currentProjectProvider.future());
  const std::optional<ChatProject> project = co_await std::move(waitProject);
  if (!project) co_return QList<GoalRuntime>{};
  co_return co_await goals->listGoals(project->id);
}

QCoro::Task<QList<RunGuidanceRuntime>> loadActiveRunGuidance(core::state::Ref& ref) {
  auto runs = ref.watch(chatSessionGatewaysProvider).runs;
  const auto runId = ref.watch(activeExecutionRunIdProvider);
  if (!runId || runId->isEmpty()) co_return QList<RunGuidanceRuntime>{};
  QList<RunGuidanceRuntime> entries = co_await runs->listRunGuidance(*runId);
  // A non-empty target means the entry is meant for a sub-agent.
  entries.removeIf([](const RunGuidanceRuntime& entry) { return !entry.targetSubAgentId.isEmpty(); });
  co_return entries;
}

}  // namespace features::llm
