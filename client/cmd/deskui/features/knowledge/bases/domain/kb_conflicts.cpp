/*
 * Carries a user's decision on a conflict candidate to the node agent and drops the cached
 * conflict list it affects. The providers share one gateway: the list provider loads through it,
 * and the action service sends decisions through it. The action provider hands its own Ref to the
 * service, which uses it both to find the gateway and to invalidate the list.
 */
#include "features/knowledge/bases/domain/kb_conflicts.h"

#include "core/services/node_agent_retry.h"

namespace features::knowledge_base {

QCoro::Task<void> AnalysisResultConflictActionService::updateCandidate(AnalysisResultConflictCandidateAction action,
                                                                       AnalysisResultConflictCandidate candidate,
                                                                       QString knowledgeBaseId, QString resultKey,
                                                                       QString userFeedback) {
  const auto gateway = ref_.read(analysisResultConflictGatewayProvider);
  // Candidate, key and feedback are moved because nothing uses them afterwards; knowledgeBaseId is
  // left out of the call and stays intact for the invalidation below.
  co_await gateway->updateAnalysisResultConflictCandidate(action, std::move(candidate), std::move(resultKey),
                                                          std::move(userFeedback));
  // Reached only when the await did not throw, so a failed decision leaves the loaded list as it
  // was.
  ref_.invalidate(analysisResultConflictsProvider(knowledgeBaseId));
}

}  // namespace features::knowledge_base

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<AnalysisResultConflictGateway>> analysisResultConflictGatewayProvider(
    [](core::state::Ref&) { return makeGrpcAnalysisResultConflictGateway(); },
    {.name = "analysisResultConflictGatewayProvider"});

const core::state::Family<core::state::FutureProvider<AnalysisResultConflictPage>, QString>
    analysisResultConflictsProvider(
        [](core::state::Ref& ref, const QString& knowledgeBaseId) -> QCoro::Task<AnalysisResultConflictPage> {
          const auto gateway = ref.read(analysisResultConflictGatewayProvider);
          co_return co_await gateway->listAnalysisResultConflicts(knowledgeBaseId);
        },
        {.name = "analysisResultConflictsProvider", .retry = core::services::nodeAgentRetry()});

const core::state::Provider<std::shared_ptr<AnalysisResultConflictActionService>> analysisResultConflictActionProvider(
    [](core::state::Ref& ref) { return std::make_shared<AnalysisResultConflictActionService>(ref); },
    {.name = "analysisResultConflictActionProvider"});

}  // namespace features::knowledge_base
