#pragma once

// The chunk split card's call: what it asks the analysis worker and what it shows of the answer.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "features/plugins/domain/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {

// Under the protocol's numbers.
enum class AnalysisChunkSplitMode : int { unspecified = 0, sentence = 1, paragraph = 2, fixedSize = 3 };

struct AnalysisChunkSplitRequest final {
  QString text;
  // None: the worker detects it, or uses its default model.
  std::optional<QString> language;
  int maxChunkSize = 0;
  AnalysisChunkSplitMode mode = AnalysisChunkSplitMode::unspecified;
  int overlapSize = 0;
  std::optional<QString> modelId;
  QString spaceId;
  bool operator==(const AnalysisChunkSplitRequest&) const = default;
};

struct AnalysisTextChunk final {
  int index = 0;
  QString content;
  int startOffset = 0;
  int endOffset = 0;
  int sentenceCount = 0;
  bool operator==(const AnalysisTextChunk&) const = default;
};

struct AnalysisChunkSplitResult final {
  QList<AnalysisTextChunk> chunks;
  QString detectedLanguage;
  qint64 processingTimeUs = 0;
  // The whole answer, for the raw output.
  AnalysisFieldNode fields;
  bool operator==(const AnalysisChunkSplitResult&) const = default;
};

}  // namespace features::plugin_manager::analysis
