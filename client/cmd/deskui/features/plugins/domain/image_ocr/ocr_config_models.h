#pragma once

// The OCR worker's engine and queue configurations as the Config tab edits them. A group the
// worker left out stays absent, so a card keeps its own values for it and an update leaves it out.

#include <QString>
#include <optional>

namespace features::plugin_manager {

// The worker's numbers; a number the client does not know is kept as sent.
enum class OcrEngineStrategy : int {
  Unspecified = 0,
  Auto = 1,
  PaddleFirst = 2,
  PaddleOnly = 4,
};

struct OcrEngineStrategyConfig final {
  OcrEngineStrategy defaultStrategy = OcrEngineStrategy::Unspecified;
  bool operator==(const OcrEngineStrategyConfig&) const = default;
};

struct OcrEngineFallbackConfig final {
  bool enableFallback = false;
  int retryCount = 0;
  int fallbackTimeoutSeconds = 0;
  bool operator==(const OcrEngineFallbackConfig&) const = default;
};

struct OcrEngineFeatureConfig final {
  bool enableParagraphParsing = false;
  bool enableTableRecognition = false;
  bool enableFormulaRecognition = false;
  bool preloadTableModel = false;
  bool preloadFormulaModel = false;
  bool operator==(const OcrEngineFeatureConfig&) const = default;
};

struct OcrEngineConfig final {
  std::optional<OcrEngineStrategyConfig> strategy;
  std::optional<OcrEngineFallbackConfig> fallback;
  std::optional<OcrEngineFeatureConfig> features;
  bool operator==(const OcrEngineConfig&) const = default;
};

// The queue's priority strategy is not part of it: the client never shows or sends one.
struct OcrQueueCapacityConfig final {
  int maxQueueSize = 0;
  int maxConcurrency = 0;
  bool operator==(const OcrQueueCapacityConfig&) const = default;
};

struct OcrQueueTimeoutConfig final {
  int taskTimeoutSeconds = 0;
  bool operator==(const OcrQueueTimeoutConfig&) const = default;
};

struct OcrQueueMemoryConfig final {
  bool enableMemoryLimit = false;
  int memoryLimitMb = 0;
  bool operator==(const OcrQueueMemoryConfig&) const = default;
};

struct OcrQueueConfig final {
  std::optional<OcrQueueCapacityConfig> capacity;
  std::optional<OcrQueueTimeoutConfig> timeout;
  std::optional<OcrQueueMemoryConfig> memory;
  bool operator==(const OcrQueueConfig&) const = default;
};

// A loaded configuration, or the public text of the failure the worker reported instead.
template <class Config>
struct OcrConfigAnswer final {
  std::optional<QString> failure;
  Config config;
  bool operator==(const OcrConfigAnswer&) const = default;
};

using OcrEngineConfigAnswer = OcrConfigAnswer<OcrEngineConfig>;
using OcrQueueConfigAnswer = OcrConfigAnswer<OcrQueueConfig>;

// The answer to an update or a reset: a refusal carries the worker's own message.
struct OcrConfigChange final {
  bool success = false;
  QString message;
  bool operator==(const OcrConfigChange&) const = default;
};

}  // namespace features::plugin_manager
