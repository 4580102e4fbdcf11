/*
 * Offers the conflict gateway over gRPC: a listing that gathers all pages and a decision on a
 * single candidate, with the converters from wire form that the listing uses.
 */
#pragma once

// Analysis-result conflicts on KnowledgeBaseAdminService.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/kb_conflicts.h"

namespace vantrel::facade::knowledge {
// The declaration is enough for a reference parameter; code that builds or reads a summary needs
// kb_admin.pb.h.
class AnalysisResultConflictSummary;
}

namespace features::knowledge_base {

inline constexpr int kConflictPageSize = 50;

// Positive seconds to local time; zero or less is the epoch itself.
[[nodiscard]] QDateTime dateTimeFromUnixSeconds(qint64 seconds);
[[nodiscard]] AnalysisResultConflictSummary convertToAnalysisResultConflictSummary(
    const vantrel::facade::knowledge::AnalysisResultConflictSummary& summary);

class KBConflictGrpcService final : public KnowledgeGrpcServiceBase, public AnalysisResultConflictGateway {
 public:
  // Takes the connector as an argument, so a test can pair the service with its own agent;
  // instance() uses the process-wide one.
  explicit KBConflictGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KBConflictGrpcService& instance();

  QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString knowledgeBaseId) override;
  QCoro::Task<void> updateAnalysisResultConflictCandidate(AnalysisResultConflictCandidateAction action,
                                                          AnalysisResultConflictCandidate candidate, QString resultKey,
                                                          QString userFeedback) override;
};

}  // namespace features::knowledge_base
