#pragma once

// What the OCR page's Instance tab shows of the worker: its metrics (one-shot or streamed), its
// queue and its engines.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace features::plugin_manager {

struct OcrProcessingStats final {
  std::int64_t totalImagesProcessed = 0;
  std::int64_t successCount = 0;
  std::int64_t failedCount = 0;
  std::int64_t totalCharsRecognized = 0;
  double avgProcessingTimeMs = 0;
  double p50ProcessingTimeMs = 0;
  double p95ProcessingTimeMs = 0;
  double p99ProcessingTimeMs = 0;
  double avgConfidence = 0;
  int lastMinuteCount = 0;
  bool operator==(const OcrProcessingStats&) const = default;
};

struct OcrQueueMetrics final {
  int pendingTasks = 0;
  int processingTasks = 0;
  int pausedTasks = 0;
  int pendingImages = 0;
  int maxConcurrency = 0;
  int currentConcurrency = 0;
  std::int64_t memoryLimitBytes = 0;
  std::int64_t queueMemoryBytes = 0;
  double memoryUtilization = 0;
  bool memoryPressure = false;
  double imagesPerSecond = 0;
  bool operator==(const OcrQueueMetrics&) const = default;
};

struct OcrMetrics final {
  // The public text of a failure the worker reported in place of figures.
  std::optional<QString> failure;
  // Whole seconds; absent when the worker sent no uptime.
  std::optional<std::int64_t> uptimeSeconds;
  OcrProcessingStats processing;
  std::optional<OcrQueueMetrics> queue;
  bool operator==(const OcrMetrics&) const = default;
};

// The stream's pace and what each message carries; the one-shot query asks for every part.
struct OcrMetricsSubscription final {
  int intervalMs = 0;
  bool onlyOnChange = false;
};

struct OcrQueueStatus final {
  int pendingTasks = 0;
  int processingTasks = 0;
  int pausedTasks = 0;
  int totalPendingImages = 0;
  int maxConcurrency = 0;
  int currentConcurrency = 0;
  std::int64_t memoryLimitBytes = 0;
  std::int64_t currentMemoryBytes = 0;
  double memoryUsagePercent = 0;
  bool isQueueFull = false;
  bool isAcceptingTasks = false;
  bool operator==(const OcrQueueStatus&) const = default;
};

struct OcrEngineInfo final {
  QString name;
  QString description;
  QString version;
  bool available = false;
  QStringList supportedLanguages;
  bool supportsTable = false;
  bool supportsFormula = false;
  bool supportsHandwriting = false;
  bool supportsLayout = false;
  bool requiresNetwork = false;
  int speedRating = 0;
  int accuracyRating = 0;
  QString statusMessage;
  bool operator==(const OcrEngineInfo&) const = default;
};

struct OcrSupportedEngines final {
  QList<OcrEngineInfo> engines;
  bool operator==(const OcrSupportedEngines&) const = default;
};

}  // namespace features::plugin_manager
