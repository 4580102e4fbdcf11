/*
 * Declares the gateway through which the client lists, inspects and deletes knowledge base files
 * and sends graph feedback. Its methods are coroutines that finish with domain values or throw
 * when the answer reports failure. Paged lists return a token that the caller passes to the next
 * call.
 */
#pragma once

// The wrapper of KnowledgeBaseAdminService for files, the file pool, chunks, processing detail
// and graph feedback.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/kb_gateways.h"

namespace features::knowledge_base {

class KBFileGrpcService final : public KnowledgeGrpcServiceBase, public KBFileGateway {
 public:
  // Public so that a test can bind the service to its own connector; the application shares the
  // one from instance().
  explicit KBFileGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KBFileGrpcService& instance();

  QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString knowledgeBaseId, std::optional<QString> pageToken) override;
  QCoro::Task<FileListResult> listKBFileRecords(int pageSize, std::optional<QString> pageToken, QString query,
                                                KBFileReferenceFilter referenceFilter) override;
  QCoro::Task<ChunkListResult> listFileChunks(QString knowledgeBaseId, QString fileRecordId, int pageSize,
                                              std::optional<QString> pageToken) override;
  // Empty when the answer succeeded but held no file.
  QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString fileRecordId,
                                                                                QString knowledgeBaseId) override;
  // Needs the knowledge base as well as the ids, while deleteKBFileRecords works on the ids alone.
  QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString> fileRecordIds, QString knowledgeBaseId) override;
  QCoro::Task<int> deleteKBFileRecords(QList<QString> fileRecordIds) override;
  QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score,
                                            QString reason) override;
};

}  // namespace features::knowledge_base
