#pragma once

// The debug console's calls to the analysis worker: each reads, when it starts, the worker client
// (none while the plugin's channel is gone: "Analysis channel is not available", nothing sent) and
// the active space, makes one call with its own deadline and hands back the worker's answer. The
// request builders fill the calls from the cards' choices.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/state/state.h"
#include "features/plugins/domain/analysis/analysis_chunk_models.h"
#include "features/plugins/domain/analysis/analysis_dependency_models.h"
#include "features/plugins/domain/analysis/analysis_language_models.h"
#include "features/plugins/domain/analysis/analysis_tokenize_models.h"

namespace features::plugin_manager::analysis {

inline constexpr char kAnalysisChannelMissing[] = "Analysis channel is not available";

struct TokenizeDebugOptions final {
  QList<AnalysisFeature> features;
  bool includePos = true;
  bool includeStopwords = true;
  std::optional<QString> language;
  std::optional<QString> modelId;
  QString text;
  bool enforceLength = false;
  int maxTokenLength = 0;
  int minTokenLength = 0;
};

[[nodiscard]] AnalysisTokenizeRequest buildTokenizeDebugRequest(const TokenizeDebugOptions& options, const QString& spaceId);
[[nodiscard]] AnalysisChunkSplitRequest buildChunkSplitDebugRequest(const std::optional<QString>& language, int maxChunkSize,
                                                                   AnalysisChunkSplitMode mode,
                                                                   const std::optional<QString>& modelId, int overlapSize,
                                                                   const QString& text, const QString& spaceId);
[[nodiscard]] AnalysisExtractRelationsRequest buildExtractRelationsDebugRequest(
    bool includeDependencies, const std::optional<QString>& language, const std::optional<QString>& modelId,
    const QStringList& predicateAllowlist, const QString& text, double minConfidence, const QString& spaceId);
[[nodiscard]] AnalysisParseDependenciesRequest buildParseDependenciesDebugRequest(const std::optional<QString>& language,
                                                                                   const std::optional<QString>& modelId,
                                                                                   const QString& text,
                                                                                   const QString& spaceId);

class AnalysisDebugService final {
 public:
  explicit AnalysisDebugService(core::state::ProviderContainer& scope) : scope_(&scope) {}

  // An answer that reports a failure comes back with it.
  QCoro::Task<AnalysisTokenizeResult> tokenize(TokenizeDebugOptions options);
  // Throws the public failure of an answer that reports one.
  QCoro::Task<AnalysisChunkSplitResult> chunkSplit(std::optional<QString> language, int maxChunkSize,
                                                   AnalysisChunkSplitMode mode, std::optional<QString> modelId,
                                                   int overlapSize, QString text);
  // Throws the public failure of an answer that reports one.
  QCoro::Task<AnalysisLanguageDetection> detectLanguage(std::optional<QString> modelId, QString text,
                                                              double confidenceThreshold);
  // Answers that report a failure come back with it.
  QCoro::Task<AnalysisExtractRelationsResult> extractRelations(bool includeDependencies, std::optional<QString> language,
                                                                  std::optional<QString> modelId,
                                                                  QStringList predicateAllowlist, QString text,
                                                                  double minConfidence);
  QCoro::Task<AnalysisParseDependenciesResult> parseDependencies(std::optional<QString> language,
                                                                    std::optional<QString> modelId, QString text);

 private:
  [[nodiscard]] QString spaceId() const;
  core::state::ProviderContainer* scope_;
};

extern const core::state::Provider<std::shared_ptr<AnalysisDebugService>> analysisDebugServiceProvider;

}  // namespace features::plugin_manager::analysis
