#pragma once

// The configuration records that hang off a knowledge base, in the client's own types. Protocol
// messages of the same names live in vantrel::facade::knowledge and never leave the data layer.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::knowledge_base {

// The orders below are relied on: conversions and pickers go by position.
enum class ChunkSplitMode { unspecified, sentence, paragraph, fixedSize };
enum class AnalysisEngineMode { disabled, spacy, ai };
enum class AnalysisResultConflictPolicy { rejectAndRecompute, preferNewest, preferHighestConfidence };
enum class AnalysisCostPolicy { minimizeCost, balanced, preferQuality, localOnly };
enum class OCRType { unspecified, local, vlm };

struct ChunkConfig final {
  ChunkSplitMode mode = ChunkSplitMode::paragraph;
  int chunkSize = 500;
  int chunkOverlap = 100;

  bool operator==(const ChunkConfig&) const = default;
};

struct AnalysisEngineConfig final {
  AnalysisEngineMode mode = AnalysisEngineMode::spacy;
  QString analysisProfileId = QStringLiteral("spacy:default");
  QString aiProviderId;
  QString aiModelId;
  QString aiModelName;
  qint64 aiModelSizeBytes = 0;
  AnalysisResultConflictPolicy resultConflictPolicy = AnalysisResultConflictPolicy::rejectAndRecompute;
  AnalysisCostPolicy costPolicy = AnalysisCostPolicy::balanced;

  bool operator==(const AnalysisEngineConfig&) const = default;
};

// The settings of the local PaddleOCR engine.
struct LocalOCRConfig final {
  QString serviceUrl;
  bool enableGpu = false;
  bool enableTableRecognition = false;
  bool enableLayoutAnalysis = false;

  bool operator==(const LocalOCRConfig&) const = default;
};

struct VLMOCRConfig final {
  QString providerId;

  bool operator==(const VLMOCRConfig&) const = default;
};

struct OCRConfig final {
  OCRType type = OCRType::unspecified;
  QStringList languages;
  std::optional<LocalOCRConfig> localConfig;
  std::optional<VLMOCRConfig> vlmConfig;

  bool operator==(const OCRConfig&) const = default;
};

// The dimension is reported by the node agent and never sent.
struct EmbeddingConfig final {
  QString providerId;
  int dimension = 0;

  bool operator==(const EmbeddingConfig&) const = default;
};

// Read, never sent.
struct LLMConfig final {
  QString providerId;

  bool operator==(const LLMConfig&) const = default;
};

// What the user declared when switching network sharing on. The digest is sent empty for a fresh
// declaration and kept as the node agent returned it otherwise.
struct NetworkSharingDeclaration final {
  int schemaVersion = 1;
  QString statementId;
  int statementVersion = 1;
  QString statementLocale;
  bool sharingRightsConfirmed = false;
  bool noThirdPartyInfringementConfirmed = false;
  bool auditRecordUnderstood = false;
  bool takedownPolicyUnderstood = false;
  QDateTime declaredAt;
  QByteArray declarationSha256;

  bool operator==(const NetworkSharingDeclaration&) const = default;
};

}  // namespace features::knowledge_base
