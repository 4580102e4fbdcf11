#pragma once

// What the image and text embedding pages send to their workers and show of the answers: the
// provider, its configuration, the figures and one embedding.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace features::plugin_manager {

struct EmbeddingProviderView final {
  QString provider;
  QString modelName;
  QString apiEndpoint;
  int dimension = 0;
  bool available = false;
  bool hasLastError = false;  // the worker's text itself is never shown
};

// No key: the worker keeps its own.
struct EmbeddingProviderConfig final {
  QString provider;
  QString modelName;
  QString apiEndpoint;
  std::optional<QString> apiKey;
};

struct EmbeddingProviderFigures final {
  QString name;
  qint64 totalRequests = 0;
  qint64 successRequests = 0;
  double averageLatencyMs = 0;
  bool hasLastError = false;
};

struct EmbeddingMetricsView final {
  qint64 totalRequests = 0;
  double successRate = 0;
  double cacheHitRate = 0;
  double averageLatencyMs = 0;
  QList<EmbeddingProviderFigures> providers;  // by name
};

struct EmbeddingUpdateOutcome final {
  bool success = false;
  QString message;
};

// What the debug tabs show of an embedding.
struct EmbeddingResultView final {
  int dimension = 0;
  QString provider;
  QString modelName;
  qint64 processingTimeUs = 0;
  bool cached = false;
  std::vector<double> vector;
};

// error: the answer reported a failure (a code other than unspecified or success); no result then.
struct EmbeddingOutcomeView final {
  std::optional<QString> error;
  EmbeddingResultView result;
};

// One of the node agent's local embedding models, offered for the text embedding provider's model.
struct EmbeddingRuntimeModel final {
  QString modelId;
  QString displayName;
};

// No model: the worker's own.
struct TextEmbedInput final {
  QString text;
  std::optional<QString> model;
  bool normalize = false;
  bool useCache = false;
};

// The image's bytes as read; no model: the worker's own.
struct ImageEmbedInput final {
  QByteArray imageData;
  std::optional<QString> model;
  bool normalize = false;
  bool useCache = false;
};

}  // namespace features::plugin_manager
