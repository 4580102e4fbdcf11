#pragma once

// What the OCR debug tab sends to recognise images, alone or in batches, and what comes back.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "features/plugins/domain/image_ocr/ocr_records.h"

namespace features::plugin_manager {

struct OcrRecognizeRequest final {
  QString requestId;
  QByteArray imageData;
  QString filename;
  ocr_debug::OcrOptions options;
};

// A recognition the worker did not report as failed.
struct OcrRecognition final {
  std::int64_t processingTimeMs = 0;
  ocr_debug::OcrResult result;
};

struct OcrBatchImage final {
  QString imageId;
  QByteArray imageData;
  QString filename;
};

struct OcrBatchSubmission final {
  QString batchId;
  QString batchName;
  QList<OcrBatchImage> images;
  ocr_debug::OcrOptions defaultOptions;
  bool continueOnError = false;
  bool preserveOrder = false;
};

// One image's outcome in a batch: a failure's public text, or a result, or neither yet.
struct OcrImageOutcome final {
  QString imageId;
  std::optional<QString> failure;
  std::optional<ocr_debug::OcrResult> result;
  std::int64_t processingTimeMs = 0;
};

// The worker's numbers; a number the client does not know is kept as sent.
enum class OcrProgressEventType : int {
  Unspecified = 0,
  Started = 1,
  Progress = 2,
  ImageStarted = 3,
  ImageCompleted = 4,
  ImageFailed = 5,
  Paused = 6,
  Resumed = 7,
  Completed = 8,
  Cancelled = 9,
  Error = 10,
};

struct OcrBatchProgress final {
  OcrProgressEventType eventType = OcrProgressEventType::Unspecified;
  double overallProgress = 0;
  int completedCount = 0;
  QString currentImageId;
  std::optional<OcrImageOutcome> completedResult;

  // The batch has ended: completed, failed or cancelled.
  [[nodiscard]] bool terminal() const {
    return eventType == OcrProgressEventType::Completed || eventType == OcrProgressEventType::Error ||
           eventType == OcrProgressEventType::Cancelled;
  }
};

}  // namespace features::plugin_manager
