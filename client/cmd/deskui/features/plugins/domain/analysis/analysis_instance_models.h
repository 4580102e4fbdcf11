#pragma once

// The analysis worker's spaCy instances and service metrics as the instance tab shows them.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace features::plugin_manager::analysis {

// Under the protocol's numbers; a number the client does not know is kept as sent and shows as
// unknown.
enum class SpaCyInstanceStatus : int { unspecified = 0, unloaded = 1, loading = 2, loaded = 3, active = 4, unloading = 5, error = 6 };

struct SpaCyInstance final {
  QString language;
  QString modelName;
  SpaCyInstanceStatus status = SpaCyInstanceStatus::unspecified;
  qint64 idleSeconds = 0;
  qint64 requestCount = 0;
  qint64 memoryBytes = 0;
  // The public text of an internal failure when the worker reported one; never its own words.
  std::optional<QString> errorText;

  [[nodiscard]] QString formattedMemory() const;
  bool operator==(const SpaCyInstance&) const = default;
};

struct AnalysisMetrics final {
  qint64 activeInstances = 0;
  qint64 spacyMemoryBytes = 0;
  qint64 totalRequests = 0;
  qint64 tokenizeRequests = 0;
  qint64 chunkSplitRequests = 0;
  qint64 detectLanguageRequests = 0;
  double avgTokenizeTimeMs = 0;
  double avgChunkSplitTimeMs = 0;
  QList<SpaCyInstance> instances;

  bool operator==(const AnalysisMetrics&) const = default;
};

}  // namespace features::plugin_manager::analysis
