#pragma once

// The language detection card's call: what it asks the analysis worker and what it shows.

#include <QList>
#include <QString>
#include <optional>

namespace features::plugin_manager::analysis {

struct AnalysisLanguageDetectionRequest final {
  QString text;
  float confidenceThreshold = 0;
  // None: the worker's default model.
  std::optional<QString> modelId;
  bool operator==(const AnalysisLanguageDetectionRequest&) const = default;
};

struct AnalysisLanguageScore final {
  QString language;
  QString code;
  float confidence = 0;
  bool operator==(const AnalysisLanguageScore&) const = default;
};

struct AnalysisLanguageDetection final {
  QString language;
  QString code;
  float confidence = 0;
  QString script;
  // Best first, as the worker ranks them.
  QList<AnalysisLanguageScore> allLanguages;
  bool operator==(const AnalysisLanguageDetection&) const = default;
};

}  // namespace features::plugin_manager::analysis
