/*
 * Stateless helpers filter, trim and format values for the translation pages without touching a
 * widget or the network; the history is the one piece here that keeps state between calls.
 */
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_models.h"

namespace features::plugin_manager {

QList<TranslationLanguage> filterTranslationLanguages(
    const QList<TranslationLanguage>& languages, const QString& search) {
  if (search.isEmpty()) {
    return languages;
  }
  // Lower-casing both sides makes the match blind to case, and it may sit anywhere: "en" keeps
  // English, and French as well.
  const QString needle = search.toLower();
  QList<TranslationLanguage> kept;
  for (const auto& language : languages) {
    if (language.name.toLower().contains(needle) || language.languageCode.toLower().contains(needle)) {
      kept.push_back(language);
    }
  }
  return kept;
}

QString translationCodeBadge(const QString& code) { return code.left(3).toUpper(); }

TranslateInput buildTranslateRequest(const QString& text, const QString& source, const QString& target) {
  TranslateInput input{text.trimmed(), std::nullopt, target};
  if (!source.isEmpty()) {
    input.sourceLanguage = source;
  }
  return input;
}

QStringList translationBatchLines(const QString& text) {
  QStringList lines;
  // Trimming each piece also drops the carriage return of a CRLF line end. "a\n\n b " gives "a"
  // and "b"; blank text gives an empty list.
  for (const QString& piece : text.trimmed().split(QLatin1Char('\n'))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) {
      lines.push_back(trimmed);
    }
  }
  return lines;
}

TranslateBatchInput buildTranslateBatchRequest(const QString& requestId, const QStringList& lines,
                                               const QString& target) {
  return {requestId, lines, target};
}

bool translationConfident(float confidence) { return confidence > 0.5F; }

QString translationConfidenceText(float confidence) {
  // The value is not clamped: 0.873 gives "87.3%", and 1.2 would give "120.0%".
  return QString::number(static_cast<double>(confidence) * 100.0, 'f', 1) + QLatin1Char('%');
}

void TranslationHistory::append(TranslationHistoryEntry entry) {
  entries_.push_back(std::move(entry));
  while (entries_.size() > static_cast<std::size_t>(kCapacity)) {
    entries_.pop_front();
  }
}

QList<TranslationHistoryEntry> TranslationHistory::newest() const {
  QList<TranslationHistoryEntry> shown;
  // Walks from the back: with 12 entries held, it answers the 12th down to the 3rd.
  for (auto it = entries_.rbegin(); it != entries_.rend() && shown.size() < kShown; ++it) {
    shown.push_back(*it);
  }
  return shown;
}

QString translationPairText(const QString& source, const QString& target, const QString& automatic) {
  return (source.isEmpty() ? automatic : source) + QStringLiteral(" → ") + target;
}

}  // namespace features::plugin_manager
