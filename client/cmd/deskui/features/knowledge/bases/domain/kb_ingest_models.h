#pragma once

// Import and ingest in the client's own types: the paths an import submits, the consent it may
// need, the answer to a submission, the progress of a batch and the outcome of cancelling it.

#include <QList>
#include <QString>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>

namespace features::knowledge_base {

struct LocalPathEntry final {
  QString filePath;
  QString fileName;
  QString mimeType;

  bool operator==(const LocalPathEntry&) const = default;
};

enum class BatchSubmitOutcome { unspecified, accepted, replayed, conflict };

struct BatchSubmitResult final {
  int acceptedCount = 0;
  int rejectedCount = 0;
  QString batchTaskId;
  BatchSubmitOutcome outcome = BatchSubmitOutcome::unspecified;

  bool operator==(const BatchSubmitResult&) const = default;
};

struct KnowledgeImportLimits final {
  qint64 maxFileSizeBytes = 0;
  int recommendedFilesPerKb = 0;
  qint64 recommendedTotalSourceBytes = 0;
  int maxConcurrentProcessing = 0;
  int maxConcurrentTaskExecutions = 0;
  int maxConcurrentAiRuns = 0;

  bool operator==(const KnowledgeImportLimits&) const = default;
};

enum class ImportDataProcessingConsentState { unspecified, notRequired, pending, approved, rejected, invalidated };
// The consent dialog picks its labels by this order.
enum class ImportDataProcessingPurpose { textEmbedding, vlmOcr, unspecified };
enum class DataProcessingBoundary { unspecified, localDevice, lan, dhtP2p, cloud };

struct ImportDataProcessingTarget final {
  ImportDataProcessingPurpose purpose = ImportDataProcessingPurpose::unspecified;
  QString providerId;
  QString providerName;
  DataProcessingBoundary boundary = DataProcessingBoundary::unspecified;

  bool operator==(const ImportDataProcessingTarget&) const = default;
};

struct ImportDataProcessingRequirement final {
  ImportDataProcessingConsentState state = ImportDataProcessingConsentState::unspecified;
  QList<ImportDataProcessingTarget> targets;

  bool operator==(const ImportDataProcessingRequirement&) const = default;
};

// The first six in pipeline order; the timeline relies on it.
enum class IngestStatus { pending, scanning, parsing, embedding, indexing, completed, failed, cancelled };
enum class DocumentFailureReason {
  unspecified,
  emptyFile,
  corruptFile,
  encryptedFile,
  unsupportedFormat,
  noExtractableContent,
};

// The key and fallback of a document failure's text; the task monitor words it the same. Null
// for unspecified.
struct DocumentFailureText final {
  const char* key = nullptr;
  const char* fallback = nullptr;
};
[[nodiscard]] constexpr DocumentFailureText documentFailureText(DocumentFailureReason reason) {
  switch (reason) {
    case DocumentFailureReason::emptyFile: return {"task_monitor.document_failure.empty_file", "文件为空"};
    case DocumentFailureReason::corruptFile: return {"task_monitor.document_failure.corrupt_file", "文件已损坏，无法读取"};
    case DocumentFailureReason::encryptedFile:
      return {"task_monitor.document_failure.encrypted_file", "文件已加密，请先解除密码"};
    case DocumentFailureReason::unsupportedFormat:
      return {"task_monitor.document_failure.unsupported_format", "不支持的文件格式"};
    case DocumentFailureReason::noExtractableContent:
      return {"task_monitor.document_failure.no_extractable_content", "文件中没有可提取的内容"};
    case DocumentFailureReason::unspecified: break;
  }
  return {};
}

struct ActiveFileStatus final {
  QString fileRecordId;
  QString fileName;
  IngestStatus status = IngestStatus::pending;
  QString errorMessage;
  DocumentFailureReason documentFailureReason = DocumentFailureReason::unspecified;
  double progressPercent = 0;

  bool operator==(const ActiveFileStatus&) const = default;
};

struct IngestBatchProgress final {
  int pendingCount = 0;
  int processingCount = 0;
  int completedCount = 0;
  int failedCount = 0;
  int cancelledCount = 0;
  // Clamped to 0..100.
  double progressPercent = 0;
  QList<ActiveFileStatus> activeFiles;

  [[nodiscard]] bool isActive() const { return pendingCount > 0 || processingCount > 0; }
  bool operator==(const IngestBatchProgress&) const = default;
};

enum class CancelIngestBatchOutcome { cancelled, alreadyTerminal, notFound, invalidArgument, serviceUnavailable, failed };

struct CancelIngestBatchResult final {
  CancelIngestBatchOutcome outcome = CancelIngestBatchOutcome::failed;
  int cancelledTaskCount = 0;
  bool repairRequired = false;

  bool operator==(const CancelIngestBatchResult&) const = default;
};

// The paths of one submission attempt, filled by a scan while the submission sends them. Single
// producer, single consumer, both on the Qt thread; entries keep their order.
class LocalPathQueue final {
 public:
  void push(LocalPathEntry entry) {
    entries_.append(std::move(entry));
    notify();
  }
  void pushAll(QList<LocalPathEntry> entries) {
    entries_.append(std::move(entries));
    notify();
  }
  // Ends the queue; with an error the consumer stops after what it already took.
  void close(std::exception_ptr error = nullptr) {
    if (closed_) return;
    closed_ = true;
    error_ = error;
    notify();
  }

  // Called after each push and at the close.
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }
  [[nodiscard]] qsizetype available() const { return entries_.size() - head_; }
  [[nodiscard]] bool isClosed() const { return closed_; }
  [[nodiscard]] std::exception_ptr error() const { return error_; }
  QList<LocalPathEntry> take(qsizetype max) {
    const qsizetype n = std::min(max, available());
    QList<LocalPathEntry> out = entries_.mid(head_, n);
    head_ += n;
    // Taken entries are dropped in bulk so that a long import does not keep them all.
    if (head_ > 4096 && head_ * 2 > entries_.size()) {
      entries_.remove(0, head_);
      head_ = 0;
    }
    return out;
  }

 private:
  // A copy: the listener may replace itself while it runs.
  void notify() {
    if (auto listener = listener_) listener();
  }

  QList<LocalPathEntry> entries_;
  qsizetype head_ = 0;
  bool closed_ = false;
  std::exception_ptr error_;
  std::function<void()> listener_;
};

}  // namespace features::knowledge_base
