#pragma once

// What the translation pages compute on the client: the searched language list, the code badges,
// the requests, the lines of a batch, the confidence rule, and the history of this visit (bounded:
// the oldest entries leave once it is full).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

#include "features/plugins/domain/embedding_plugins/translation_models.h"

namespace features::plugin_manager {

inline constexpr char kTranslationDefaultTarget[] = "eng_Latn";

// Every language for an empty search; else those whose name or code contains it, case-insensitively.
[[nodiscard]] QList<TranslationLanguage> filterTranslationLanguages(
    const QList<TranslationLanguage>& languages, const QString& search);
// The first three characters of the code, upper-cased.
[[nodiscard]] QString translationCodeBadge(const QString& code);

// The trimmed text, the target, and the source only when one is chosen.
[[nodiscard]] TranslateInput buildTranslateRequest(const QString& text, const QString& source, const QString& target);
// Non-empty trimmed lines, in order.
[[nodiscard]] QStringList translationBatchLines(const QString& text);
[[nodiscard]] TranslateBatchInput buildTranslateBatchRequest(const QString& requestId, const QStringList& lines,
                                                             const QString& target);
// Strictly above one half.
[[nodiscard]] bool translationConfident(float confidence);
// One decimal and "%".
[[nodiscard]] QString translationConfidenceText(float confidence);

struct TranslationHistoryEntry final {
  QString sourceText;
  QString translatedText;
  QString sourceLanguage;
  QString targetLanguage;
  qint64 processingTimeMs = 0;
  QDateTime timestamp;
};

class TranslationHistory final {
 public:
  static constexpr int kCapacity = 200;
  static constexpr int kShown = 10;

  void append(TranslationHistoryEntry entry);
  void clear() { entries_.clear(); }
  [[nodiscard]] int size() const { return static_cast<int>(entries_.size()); }
  [[nodiscard]] bool isEmpty() const { return entries_.empty(); }
  // The newest first, at most kShown.
  [[nodiscard]] QList<TranslationHistoryEntry> newest() const;

 private:
  std::deque<TranslationHistoryEntry> entries_;
};

// "source → target", the automatic text in place of an empty source.
[[nodiscard]] QString translationPairText(const QString& source, const QString& target, const QString& automatic);

}  // namespace features::plugin_manager
