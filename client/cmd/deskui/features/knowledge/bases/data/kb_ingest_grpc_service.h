/*
 * Declares the client side of knowledge ingest: protobuf answers are turned into domain values by
 * free converter functions, and a final service class offers the calls through the KBIngestGateway
 * interface. The converters stand outside the class, so they can be tested with hand-built
 * messages and no connection. The unary calls and the path submission are coroutines that yield
 * one domain result, while progress arrives as a stream of snapshots.
 */
#pragma once

// The wrapper of KnowledgeIngestService: limits, per-import consent, the streamed path
// submission, batch progress and cancellation.

#include "features/knowledge/bases/data/knowledge_grpc_service_base.h"
#include "features/knowledge/bases/domain/kb_gateways.h"

namespace vantrel::facade::knowledge {
// Forward declarations are enough because the converters take these messages by const reference; a
// source that builds or reads one must include the generated kb_ingest.pb.h itself.
class IngestProgressSnapshot;
class ImportDataProcessingRequirement;
class ImportLocalPathsResponse;
class CancelIngestBatchResponse;
}  // namespace vantrel::facade::knowledge

namespace features::knowledge_base {

inline constexpr std::chrono::seconds kImportLocalPathsDeadline{3600};
inline constexpr std::chrono::seconds kConsentDeadline{10};
inline constexpr std::chrono::seconds kWatchIngestProgressDeadline{1800};
inline constexpr std::chrono::seconds kImportLimitsDeadline{5};
inline constexpr std::chrono::seconds kCancelIngestBatchDeadline{15};

// Takes a plain int so that a number the client does not know can still be passed in; such a
// number, 9 for example, becomes pending.
[[nodiscard]] IngestStatus convertToIngestStatus(int wire);
// The percentage is held within 0..100: 130 becomes 100 and -5 becomes 0.
[[nodiscard]] IngestBatchProgress convertIngestProgress(const vantrel::facade::knowledge::IngestProgressSnapshot& s);
[[nodiscard]] ImportDataProcessingRequirement convertImportDataProcessingRequirement(
    const vantrel::facade::knowledge::ImportDataProcessingRequirement& r);
[[nodiscard]] BatchSubmitResult convertBatchSubmitResult(const vantrel::facade::knowledge::ImportLocalPathsResponse& r);
[[nodiscard]] CancelIngestBatchResult convertCancelResult(const vantrel::facade::knowledge::CancelIngestBatchResponse& r);

class KBIngestGrpcService final : public KnowledgeGrpcServiceBase, public KBIngestGateway {
 public:
  explicit KBIngestGrpcService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static KBIngestGrpcService& instance();

  // onSent receives the running total of paths sent, not the size of the last batch. The queue may
  // still be filling while this runs; a queue closed with an exception makes the task throw that
  // exception.
  QCoro::Task<BatchSubmitResult> importLocalPaths(QString knowledgeBaseId, QString operationId,
                                                  std::shared_ptr<LocalPathQueue> paths, int batchSize,
                                                  std::function<void(int)> onSent) override;
  QCoro::Task<ImportDataProcessingRequirement> prepareImportDataProcessing(QString knowledgeBaseId,
                                                                           QString operationId) override;
  QCoro::Task<ImportDataProcessingRequirement> decideImportDataProcessing(bool approve, QString knowledgeBaseId,
                                                                          QString operationId) override;
  core::async::Stream<IngestBatchProgress> watchIngestProgress(const core::connection::StreamKey& key,
                                                               QString knowledgeBaseId,
                                                               std::optional<QString> batchId) override;
  QCoro::Task<KnowledgeImportLimits> getImportLimits() override;
  // The batch id comes first and the base id second. Both are QString, so swapped arguments still
  // compile.
  QCoro::Task<CancelIngestBatchResult> cancelIngestBatch(QString batchId, QString knowledgeBaseId) override;
};

}  // namespace features::knowledge_base
