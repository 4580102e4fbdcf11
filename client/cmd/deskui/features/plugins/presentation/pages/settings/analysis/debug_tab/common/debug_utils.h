#pragma once

// What the debug console computes from the worker's answers: language names, the plain-text
// reports of the tokenize, chunk and language cards, the field-number form of a message (its JSON
// and its printed form), and small text rules.

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"

#include "features/plugins/domain/analysis/analysis_chunk_models.h"
#include "features/plugins/domain/analysis/analysis_field_tree.h"
#include "features/plugins/domain/analysis/analysis_language_models.h"
#include "features/plugins/domain/analysis/analysis_tokenize_models.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

namespace features::plugin_manager::analysis {

// Texts through the table when one is given, else the built-in ones.
[[nodiscard]] QString getLanguageDisplayName(const QString& code, const std::optional<core::i18n::I18nService>& table = {});
[[nodiscard]] QString resolveLanguageNameFromSupportedLanguages(const QString& code, const QList<SupportedLanguage>& languages,
                                                                const std::optional<core::i18n::I18nService>& table = {});

struct TokenizeReportFlags final {
  bool tokenizeFeature = true;
  bool includePos = true;
  bool includeStopwords = true;
  bool enforceLength = false;
};
[[nodiscard]] QString buildTokenizeReport(const AnalysisTokenizeResult& response,
                                          const QList<SupportedLanguage>& languages, const TokenizeReportFlags& flags,
                                          const std::optional<core::i18n::I18nService>& table = {});
[[nodiscard]] QString buildChunkReport(const AnalysisChunkSplitResult& response,
                                       const QList<SupportedLanguage>& languages, int maxChunkSize, int overlapSize,
                                       const std::optional<core::i18n::I18nService>& table = {});
[[nodiscard]] QString buildLanguageReport(const AnalysisLanguageDetection& response,
                                          const std::optional<core::i18n::I18nService>& table = {});

// The tokens the summary shows: stopwords only with includeStopwords, invalid lengths not with enforceLength.
[[nodiscard]] QList<int> visibleTokenIndices(const AnalysisTokenizeResult& response,
                                             bool includeStopwords, bool enforceLength);
// Counts of the non-empty part-of-speech tags, highest first, at most limit.
[[nodiscard]] QList<QPair<QString, int>> posTagCounts(const AnalysisTokenizeResult& response,
                                                      int limit);

// A message tree as a map keyed by field number (64-bit integers as decimal text), in standard
// JSON and in the printed form "{1: x, 2: [a, b]}".
[[nodiscard]] QString fieldNumberJson(const AnalysisFieldNode& message);
[[nodiscard]] QString fieldNumberPrinted(const AnalysisFieldNode& message);

// A value of 25 units or more as its first 12, "..." and its last 6.
[[nodiscard]] QString compactMetadataValue(const QString& value);
// Split at ",", "，" and line breaks; trimmed; empty pieces dropped.
[[nodiscard]] QStringList parsePredicateAllowlist(const QString& text);
// The whole text parsed as a decimal integer (a sign allowed), else the fallback.
[[nodiscard]] int debugIntegerOr(const QString& text, int fallback);
// The text form of a failure in the debug console's result areas: the safe message of a public
// failure, the message of a client state error (such as a missing channel).
[[nodiscard]] QString debugFailureText(const std::exception_ptr& failure);
// What that text names itself: a public failure's text its id and guidance, a state error's or
// another failure's own words nothing.
[[nodiscard]] core::feedback::AppFeedbackMessageForm debugFailureForm(const std::exception_ptr& failure);
// Round to the nearest integer, halves away from zero.
[[nodiscard]] long long debugRound(double value);

}  // namespace features::plugin_manager::analysis
