/*
 * Applies one action to a conflict candidate through the gateway, then invalidates that knowledge
 * base's conflict list.
 */
#include "features/knowledge_base/domain/kb_conflicts.h"

namespace features::knowledge_base {

QCoro::Task<void> AnalysisResultConflictActionService::updateCandidate(AnalysisResultConflictCandidateAction action,
                                                                       AnalysisResultConflictCandidate candidate,
                                                                       QString knowledgeBaseId, QString resultKey,
                                                                       QString userFeedback) {
  const auto gateway = ref_.read(analysisResultConflictGatewayProvider);
  co_await gateway->updateAnalysisResultConflictCandidate(action, std::move(candidate), std::move(resultKey),
                                                          std::move(userFeedback));
  // Reached only after the gateway call succeeds: an exception there skips the invalidation and
  // goes to the awaiting caller, so the cached conflicts stay as they were.
  ref_.invalidate(analysisResultConflictsProvider(knowledgeBaseId));
}

}  // namespace features::knowledge_base
