#pragma once

// The tokenize call of the debug console's tokenize and spaCy cards: what they ask the analysis
// worker and what they show of the answer.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "core/services/public_failure.h"
#include "features/plugins/domain/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {

// Under the protocol's numbers; an unknown number is kept as sent.
enum class AnalysisFeature : int { unspecified = 0, tokenize = 1, keywords = 2, entities = 3, detectLanguage = 4 };

struct AnalysisTokenizeRequest final {
  QString text;
  // None: the worker detects it, or uses its default model.
  std::optional<QString> language;
  bool includePos = false;
  bool includeStopwords = false;
  int minTokenLength = 0;
  int maxTokenLength = 0;
  QList<AnalysisFeature> features;
  std::optional<QString> modelId;
  bool enforceLengthFilter = false;
  QString spaceId;
  bool operator==(const AnalysisTokenizeRequest&) const = default;
};

struct AnalysisToken final {
  QString text;
  int start = 0;
  int end = 0;
  QString posTag;
  bool isStopword = false;
  float weight = 0;
  // The protocol's token type number, kept as sent.
  int tokenType = 0;
  QStringList synonyms;
  bool isLengthValid = false;
  bool operator==(const AnalysisToken&) const = default;
};

struct AnalysisEntity final {
  QString text;
  int start = 0;
  int end = 0;
  QString label;
  QString type;
  float score = 0;
  bool operator==(const AnalysisEntity&) const = default;
};

struct AnalysisKeyword final {
  QString text;
  float score = 0;
  int count = 0;
  bool operator==(const AnalysisKeyword&) const = default;
};

struct AnalysisTokenizeResult final {
  QList<AnalysisToken> tokens;
  QString detectedLanguage;
  qint64 processingTimeUs = 0;
  QString tokenizerType;
  QList<AnalysisEntity> entities;
  QList<AnalysisKeyword> keywords;
  // The whole answer, for the raw output and the copied JSON.
  AnalysisFieldNode fields;
  // The failure the answer reports; the spaCy card still shows such an answer.
  std::optional<core::services::CommonPublicFailure> failure;
};

}  // namespace features::plugin_manager::analysis
