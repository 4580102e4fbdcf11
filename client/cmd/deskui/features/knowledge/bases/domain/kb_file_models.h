/*
 * Defines plain values that the gateways fill and screens read, with defaults standing for
 * "nothing reported yet". Each struct compares member by member, so a field added to one takes
 * part in its equality without further code. A file carries its stage summary and quality
 * findings; a list page wraps files together with figures and a paging token; the detail result
 * joins one file with its stage, index and graph data. Apart from a few small derivations on the
 * file types, there is no behaviour here.
 */
#pragma once

// Files of a knowledge base and of the shared file pool, their processing detail, diagnostics and
// knowledge-graph evidence, in the client's own types. Enumerations keep their order: screens
// compare by position.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace features::knowledge_base {

// Shared by whole files, by single stages and by chunks, so a change of meaning here reaches each
// of them.
enum class FileProcessingStatus { pending, processing, completed, failed };
// Unspecified is the default; only lowConfidence counts as an issue in
// FileQualityDiagnostic::hasIssue().
enum class OCRQualityState { unspecified, unassessed, passed, lowConfidence };
enum class DerivedIndexSyncState { unspecified, pending, ready, repairRequired, suspended, notRequired };
// None comes first and is the default in FileIndexDiagnostic, so a diagnostic left unfilled
// reports no failure.
enum class DerivedIndexFailureCode {
  none,
  textIndexWrite,
  vectorIndexWrite,
  cancelled,
  sourceChanged,
  missingFacts,
  generationChanged,
  stateUnknown,
  manifestMismatch,
  chunkConfigChanged,
  pluginVersionChanged,
  embeddingIdentityChanged,
  analysisIdentityChanged,
};
enum class IndexOrphanAuditStatus { unspecified, healthy, repaired, failed, unavailable };
// Narrows the file pool listing in KBFileGateway::listKBFileRecords; it is not used for the files
// of one knowledge base.
enum class KBFileReferenceFilter { all, referenced, orphaned };
// Tells submitKGQualityFeedback whether the target id it receives names an entity or a relation.
enum class KGQualityFeedbackTargetKind { entity, relation };

// Progress of the two stages a file goes through, text recognition and embedding.
// KBFile::effectiveStatus() combines their states with the stored one.
struct FileProcessingSummary final {
  FileProcessingStatus ocrStatus = FileProcessingStatus::pending;
  double ocrProgress = 0;
  int ocrPagesTotal = 0;
  int ocrPagesDone = 0;
  FileProcessingStatus embeddingStatus = FileProcessingStatus::pending;
  double embeddingProgress = 0;
  int chunksTotal = 0;
  int chunksDone = 0;
  int tokensTotal = 0;

  // No pages and still pending: the file needs no text recognition.
  [[nodiscard]] bool needsNoOcr() const {
    // All three conditions are needed: with 3 pages total and a pending state, recognition is
    // still to come, and a state of failed or processing must not be taken for "not needed".
    return ocrPagesTotal == 0 && ocrPagesDone == 0 && ocrStatus == FileProcessingStatus::pending;
  }
  // The progress values are compared exactly, so the smallest change makes two summaries differ,
  // and a NaN makes a summary unequal even to itself.
  bool operator==(const FileProcessingSummary&) const = default;
};

struct FileQualityDiagnostic final {
  int duplicateGroupSize = 0;
  bool emptyContent = false;
  OCRQualityState ocrQualityState = OCRQualityState::unspecified;
  int ocrAssessedPageCount = 0;
  int ocrLowConfidencePageCount = 0;
  double ocrAverageConfidence = 0;
  double ocrMinimumConfidence = 0;
  double ocrConfidenceThreshold = 0;

  // A group size of 0 or 1 means no duplicate; 2 is the first value that counts. An unassessed or
  // unspecified recognition quality is not an issue.
  [[nodiscard]] bool hasIssue() const {
    return duplicateGroupSize > 1 || emptyContent || ocrQualityState == OCRQualityState::lowConfidence;
  }
  bool operator==(const FileQualityDiagnostic&) const = default;
};

struct KBFile final {
  QString fileRecordId;
  QString fileSha256;
  QString fileName;
  QString filePath;
  QString mimeType;
  qint64 fileSize = 0;
  QStringList labels;
  // The stored status alone, which may lag behind the stages; use effectiveStatus() for display.
  FileProcessingStatus status = FileProcessingStatus::pending;
  QString errorMessage;
  FileProcessingSummary processingSummary;
  int knowledgeBaseCount = 0;
  FileQualityDiagnostic qualityDiagnostic;

  // What screens show: the stored status corrected by the stages of the summary.
  [[nodiscard]] FileProcessingStatus effectiveStatus() const;
  [[nodiscard]] QString formattedSize() const;
  // An emoji for the media type.
  [[nodiscard]] QString fileIcon() const;
  bool operator==(const KBFile&) const = default;
};

// Counts for the text index and the vector index are kept apart, since one index can be ready
// while the other still needs work.
struct KnowledgeBaseIndexHealth final {
  int trackedFileCount = 0;
  int untrackedFileCount = 0;
  int textReadyCount = 0;
  int textPendingCount = 0;
  int textRepairRequiredCount = 0;
  int textSuspendedCount = 0;
  int textNotRequiredCount = 0;
  int textUnknownCount = 0;
  int vectorReadyCount = 0;
  int vectorPendingCount = 0;
  int vectorRepairRequiredCount = 0;
  int vectorSuspendedCount = 0;
  int vectorNotRequiredCount = 0;
  int vectorUnknownCount = 0;

  bool operator==(const KnowledgeBaseIndexHealth&) const = default;
};

struct KnowledgeBaseQualityHealth final {
  int duplicateFileCount = 0;
  int duplicateGroupCount = 0;
  int emptyContentFileCount = 0;
  int lowConfidenceOcrFileCount = 0;
  int orphanedIndexStateCount = 0;
  IndexOrphanAuditStatus indexOrphanAuditStatus = IndexOrphanAuditStatus::unspecified;
  qint64 expectedIndexDocumentCount = 0;
  qint64 actualIndexDocumentCount = 0;
  qint64 orphanedIndexDocumentDetectedCount = 0;
  qint64 orphanedIndexDocumentDeletedCount = 0;
  qint64 orphanedIndexDocumentRemainingCount = 0;
  // Empty when no audit time is known, which keeps that case apart from a real date.
  std::optional<QDateTime> indexOrphanAuditedAt;
  QString indexOrphanAuditError;

  bool operator==(const KnowledgeBaseQualityHealth&) const = default;
};

struct FileListStats final {
  int totalCount = 0;
  int pendingCount = 0;
  int processingCount = 0;
  int completedCount = 0;
  int failedCount = 0;
  int repairRequiredCount = 0;
  int cancelledCount = 0;
  bool taskStatusAvailable = false;
  KnowledgeBaseIndexHealth indexHealth;
  KnowledgeBaseQualityHealth qualityHealth;

  bool operator==(const FileListStats&) const = default;
};

// One page of files; no token when it is the last page.
struct FileListResult final {
  QList<KBFile> files;
  FileListStats stats;
  // Test for presence, not for text: an optional holding an empty string still counts as a token.
  std::optional<QString> nextPageToken;
  // Set by the loaded list when its paging was refused before the end (the pager's failure).
  std::exception_ptr pagingFailure;

  // Exception pointers compare by identity, so two results with equal files but separately thrown
  // failures are unequal; two null ones are equal.
  bool operator==(const FileListResult&) const = default;
};

struct ChunkItem final {
  int chunkIndex = 0;
  QString chunkText;
  FileProcessingStatus embeddingStatus = FileProcessingStatus::pending;
  int tokenCount = 0;

  bool operator==(const ChunkItem&) const = default;
};

struct ChunkListResult final {
  QList<ChunkItem> chunks;
  int totalCount = 0;
  // Passed back as the pageToken of KBFileGateway::listFileChunks to get the next page.
  std::optional<QString> nextPageToken;

  bool operator==(const ChunkListResult&) const = default;
};

struct OCRProcessingDetail final {
  // 1 the local OCR engine, 2 a vision-language model, anything else unspecified.
  int ocrType = 0;
  QString provider;
  QString model;
  FileProcessingStatus status = FileProcessingStatus::pending;
  double progress = 0;
  int pagesTotal = 0;
  int pagesDone = 0;
  qint64 durationMs = 0;
  QString errorMessage;
  OCRQualityState qualityState = OCRQualityState::unspecified;
  int assessedPageCount = 0;
  int lowConfidencePageCount = 0;
  double averageConfidence = 0;
  double minimumConfidence = 0;
  double confidenceThreshold = 0;

  bool operator==(const OCRProcessingDetail&) const = default;
};

struct EmbeddingProcessingDetail final {
  QString embedProvider;
  QString embedModel;
  int embedDimension = 0;
  FileProcessingStatus status = FileProcessingStatus::pending;
  double progress = 0;
  int chunksTotal = 0;
  int chunksDone = 0;
  int tokensTotal = 0;
  qint64 durationMs = 0;
  QString errorMessage;

  bool operator==(const EmbeddingProcessingDetail&) const = default;
};

// Sets what the index was expected to be built with against what it was actually built with, next
// to the state of each index and its counts.
struct FileIndexDiagnostic final {
  QString generationBatchId;
  QString expectedChunkConfigHash;
  QString actualChunkIdentityHash;
  QString chunkSourceSha256;
  // Stored as a flag of its own, not computed from the hashes beside it; code that changes those
  // must set this too. The same holds for embeddingIdentityMatches.
  bool chunkIdentityMatches = false;
  QString expectedEmbeddingProviderId;
  QString expectedEmbeddingModelKey;
  QString expectedEmbeddingModelName;
  QString actualEmbeddingProviderId;
  QString actualEmbeddingModelName;
  bool embeddingIdentityMatches = false;
  DerivedIndexSyncState textIndexState = DerivedIndexSyncState::unspecified;
  DerivedIndexSyncState vectorIndexState = DerivedIndexSyncState::unspecified;
  DerivedIndexFailureCode failureCode = DerivedIndexFailureCode::none;
  int expectedChunkCount = 0;
  int textIndexedCount = 0;
  int vectorIndexedCount = 0;
  QString errorMessage;

  bool operator==(const FileIndexDiagnostic&) const = default;
};

// Who produced a piece of analysis evidence, and how; all empty when the answer names no source.
struct AnalysisEvidenceSource final {
  QString sourceChannel;
  QString sourceLabel;
  QString producerNodeId;
  QString producerPeerId;
  QString engine;
  QString provider;
  QString modelId;
  QString modelName;
  QString modelDigest;
  QString promptVersion;
  QString engineConfigHash;
  QString analysisProfileId;
  QString analysisAssetFingerprint;
  QString extractor;
  QString modelVersion;

  bool operator==(const AnalysisEvidenceSource&) const = default;
};

struct KGEntityEvidence final {
  QString mentionId;
  QString entityId;
  QString surfaceText;
  QString normalizedText;
  QString entityType;
  int chunkIndex = 0;
  double confidence = 0;
  AnalysisEvidenceSource source;

  bool operator==(const KGEntityEvidence&) const = default;
};

struct KGRelationEvidence final {
  QString relationId;
  QString subjectName;
  QString objectName;
  QString predicate;
  QString predicateNormalized;
  QString evidenceText;
  int chunkIndex = 0;
  double confidence = 0;
  AnalysisEvidenceSource source;

  bool operator==(const KGRelationEvidence&) const = default;
};

// Each optional part may be missing on its own while the file is present; an answer without a file
// is expressed by the gateway returning no result at all.
struct FileProcessingDetailResult final {
  KBFile file;
  std::optional<OCRProcessingDetail> ocrDetail;
  std::optional<EmbeddingProcessingDetail> embeddingDetail;
  std::optional<FileIndexDiagnostic> indexDiagnostic;
  QList<KGEntityEvidence> kgEntities;
  QList<KGRelationEvidence> kgRelations;

  bool operator==(const FileProcessingDetailResult&) const = default;
};

// The size rule of every size text of this feature: "1023 B", "1.0 KB", "1.0 MB", "1.0 GB".
[[nodiscard]] QString formatKnowledgeSize(qint64 bytes);

}  // namespace features::knowledge_base
