#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_models.h"

namespace features::plugin_manager {

QList<translation_pb::TranslationLanguageInfo> filterTranslationLanguages(
    const QList<translation_pb::TranslationLanguageInfo>& languages, const QString& search) {
  if (search.isEmpty()) {
    return languages;
  }
  const QString needle = search.toLower();
  QList<translation_pb::TranslationLanguageInfo> kept;
  for (const auto& language : languages) {
    if (QString::fromStdString(language.name()).toLower().contains(needle) ||
        QString::fromStdString(language.language_code()).toLower().contains(needle)) {
      kept.push_back(language);
    }
  }
  return kept;
}

QString translationCodeBadge(const QString& code) { return code.left(3).toUpper(); }

translation_pb::TranslateRequest buildTranslateRequest(const QString& text, const QString& source,
                                                       const QString& target) {
  translation_pb::TranslateRequest request;
  request.set_text(text.trimmed().toStdString());
  request.set_target_language(target.toStdString());
  if (!source.isEmpty()) {
    request.set_source_language(source.toStdString());
  }
  return request;
}

QStringList translationBatchLines(const QString& text) {
  QStringList lines;
  for (const QString& piece : text.trimmed().split(QLatin1Char('\n'))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) {
      lines.push_back(trimmed);
    }
  }
  return lines;
}

translation_pb::TranslateBatchRequest buildTranslateBatchRequest(const QString& requestId, const QStringList& lines,
                                                                 const QString& target) {
  translation_pb::TranslateBatchRequest request;
  request.set_request_id(requestId.toStdString());
  for (const QString& line : lines) {
    request.add_texts(line.toStdString());
  }
  request.set_target_language(target.toStdString());
  return request;
}

bool translationConfident(float confidence) { return confidence > 0.5F; }

QString translationConfidenceText(float confidence) {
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
  for (auto it = entries_.rbegin(); it != entries_.rend() && shown.size() < kShown; ++it) {
    shown.push_back(*it);
  }
  return shown;
}

QString translationPairText(const QString& source, const QString& target, const QString& automatic) {
  return (source.isEmpty() ? automatic : source) + QStringLiteral(" → ") + target;
}

}  // namespace features::plugin_manager
