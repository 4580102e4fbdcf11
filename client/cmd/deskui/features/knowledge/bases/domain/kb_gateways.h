#pragma once

// What the knowledge base pages need of the node agent beyond the knowledge bases themselves:
// files and the file pool, processing detail, graph feedback, import and ingest. The data layer
// implements these over gRPC; tests give fakes through the providers below. Failures are raised
// as public failures (the state error "gRPC service unavailable" without a channel); an answer
// whose success is false is a failure even when it carries no error.

#include "core/async/stream.h"
#include "core/connection/stream_key.h"
#include "core/state/state.h"
#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/domain/kb_ingest_models.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace features::knowledge_base {

inline constexpr int kKnowledgeBaseFilePageSize = 20;
inline constexpr int kFileRecordPageSize = 50;
inline constexpr int kImportBatchSize = 500;

class KBFileGateway {
 public:
  virtual ~KBFileGateway() = default;
  // One page of the files of a knowledge base (20 a page), with the figures of the whole base.
  virtual QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString knowledgeBaseId,
                                                             std::optional<QString> pageToken) = 0;
  // One page of the file pool; the query is sent trimmed.
  virtual QCoro::Task<FileListResult> listKBFileRecords(int pageSize, std::optional<QString> pageToken, QString query,
                                                        KBFileReferenceFilter referenceFilter) = 0;
  virtual QCoro::Task<ChunkListResult> listFileChunks(QString knowledgeBaseId, QString fileRecordId, int pageSize,
                                                      std::optional<QString> pageToken) = 0;
  // None when the answer carries no file.
  virtual QCoro::Task<std::optional<FileProcessingDetailResult>> getFileProcessingDetail(QString fileRecordId,
                                                                                        QString knowledgeBaseId) = 0;
  // The number the node agent removed.
  virtual QCoro::Task<int> deleteKnowledgeBaseFiles(QList<QString> fileRecordIds, QString knowledgeBaseId) = 0;
  virtual QCoro::Task<int> deleteKBFileRecords(QList<QString> fileRecordIds) = 0;
  virtual QCoro::Task<void> submitKGQualityFeedback(KGQualityFeedbackTargetKind kind, QString targetId, double score,
                                                    QString reason) = 0;
};

class KBIngestGateway {
 public:
  virtual ~KBIngestGateway() = default;
  // Streams the queue's paths in messages of batchSize entries after an opening message without
  // files, then reads the one answer. onSent gets the running total after each message. A queue
  // closed with an error cancels the call and raises that error.
  virtual QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                          std::shared_ptr<LocalPathQueue> paths, int batchSize,
                                                          std::function<void(int)> onSent) = 0;
  virtual QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString knowledgeBaseId,
                                                                                   QString operationId) = 0;
  virtual QCoro::Task<ImportDataProcessingRequirement> decideImportDataProcessing(bool approve, QString knowledgeBaseId,
                                                                                  QString operationId) = 0;
  // Ends without an element when there is no channel; transport failures are errors of the stream.
  virtual core::async::Stream<IngestBatchProgress> watchIngestProgress(const core::connection::StreamKey& key,
                                                                       QString knowledgeBaseId,
                                                                       std::optional<QString> batchId) = 0;
  virtual QCoro::Task<KnowledgeImportLimits> getImportLimits() = 0;
  virtual QCoro::Task<CancelIngestBatchResult> cancelIngestBatch(QString batchId, QString knowledgeBaseId) = 0;
};

[[nodiscard]] std::shared_ptr<KBFileGateway> makeGrpcKBFileGateway();
[[nodiscard]] std::shared_ptr<KBIngestGateway> makeGrpcKBIngestGateway();

extern const core::state::Provider<std::shared_ptr<KBFileGateway>> kbFileGatewayProvider;
extern const core::state::Provider<std::shared_ptr<KBIngestGateway>> kbIngestGatewayProvider;

}  // namespace features::knowledge_base
