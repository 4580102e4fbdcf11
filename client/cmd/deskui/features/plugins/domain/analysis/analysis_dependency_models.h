#pragma once

// The spaCy card's dependency calls: the parse and the rule-based relations it asks the analysis
// worker for, and what it shows of the answers.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "core/services/public_failure.h"
#include "features/plugins/domain/analysis/analysis_field_tree.h"

namespace features::plugin_manager::analysis {

// Under the protocol's numbers; an unknown number is kept as sent.
enum class AnalysisRelationExtractorType : int { unspecified = 0, ruleBased = 1, modelBased = 2 };

struct AnalysisParseDependenciesRequest final {
  QString text;
  // None: the worker detects it, or uses its default model.
  std::optional<QString> language;
  std::optional<QString> modelId;
  bool includePos = false;
  bool includeLemma = false;
  bool includeMorph = false;
  bool splitSentences = false;
  QString spaceId;
  bool operator==(const AnalysisParseDependenciesRequest&) const = default;
};

struct AnalysisExtractRelationsRequest final {
  QString text;
  std::optional<QString> language;
  std::optional<QString> modelId;
  AnalysisRelationExtractorType extractorType = AnalysisRelationExtractorType::unspecified;
  bool includeDependencies = false;
  float minConfidence = 0;
  QStringList predicateAllowlist;
  QString spaceId;
  bool operator==(const AnalysisExtractRelationsRequest&) const = default;
};

struct AnalysisDependencySentence final {
  int sentenceIndex = 0;
  QString text;
  int tokenCount = 0;
  bool operator==(const AnalysisDependencySentence&) const = default;
};

struct AnalysisDependencyParse final {
  QList<AnalysisDependencySentence> sentences;
  QString assetFingerprint;
  QString modelProfileId;
  bool operator==(const AnalysisDependencyParse&) const = default;
};

struct AnalysisRelationTriple final {
  QString subjectLabel;
  QString predicate;
  QString objectLabel;
  float confidence = 0;
  bool operator==(const AnalysisRelationTriple&) const = default;
};

struct AnalysisParseDependenciesResult final {
  // An answer without a parse has an empty one.
  AnalysisDependencyParse result;
  // The whole answer, for the copied JSON.
  AnalysisFieldNode fields;
  // The failure the answer reports; the card still shows such an answer.
  std::optional<core::services::CommonPublicFailure> failure;
};

struct AnalysisExtractRelationsResult final {
  QList<AnalysisRelationTriple> triples;
  // None when the answer carries no parse.
  std::optional<AnalysisDependencyParse> dependencies;
  QString assetFingerprint;
  QString modelProfileId;
  AnalysisFieldNode fields;
  std::optional<core::services::CommonPublicFailure> failure;
};

}  // namespace features::plugin_manager::analysis
