#include "features/translation/domain/models/translation_models.h"

#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace features::translation {

const QList<LanguageInfo>& defaultTranslationLanguages() {
  static const QList<LanguageInfo> languages{
      {QStringLiteral("auto"), QStringLiteral("Auto detect")}, {QStringLiteral("zh"), QStringLiteral("中文")},
      {QStringLiteral("en"), QStringLiteral("英语")},          {QStringLiteral("ja"), QStringLiteral("日语")},
      {QStringLiteral("ko"), QStringLiteral("韩语")},          {QStringLiteral("fr"), QStringLiteral("法语")},
      {QStringLiteral("de"), QStringLiteral("德语")},          {QStringLiteral("es"), QStringLiteral("西班牙语")},
      {QStringLiteral("ru"), QStringLiteral("俄语")},          {QStringLiteral("ar"), QStringLiteral("阿拉伯语")},
      {QStringLiteral("pt"), QStringLiteral("葡萄牙语")},      {QStringLiteral("it"), QStringLiteral("意大利语")},
      {QStringLiteral("th"), QStringLiteral("泰语")},          {QStringLiteral("vi"), QStringLiteral("越南语")},
  };
  return languages;
}

bool usesLlmRoute(TranslationMode mode, const std::optional<LLMTranslationConfig>& config) {
  return mode == TranslationMode::llm && config.has_value() && !config->providerId.isEmpty();
}

int FileTranslationState::doneCount() const {
  return static_cast<int>(std::count_if(files.begin(), files.end(),
                                        [](const auto& f) { return f.status == FileTranslateStatus::done; }));
}

int FileTranslationState::errorCount() const {
  return static_cast<int>(std::count_if(files.begin(), files.end(),
                                        [](const auto& f) { return f.status == FileTranslateStatus::error; }));
}

QString translationMimeType(const QString& ext) {
  const QString e = ext.toLower();
  if (e == QLatin1String("md") || e == QLatin1String("markdown")) return QStringLiteral("text/markdown");
  if (e == QLatin1String("html")) return QStringLiteral("text/html");
  if (e == QLatin1String("csv")) return QStringLiteral("text/csv");
  if (e == QLatin1String("json")) return QStringLiteral("application/json");
  if (e == QLatin1String("xml")) return QStringLiteral("application/xml");
  if (e == QLatin1String("srt") || e == QLatin1String("vtt")) return QStringLiteral("text/vtt");
  return QStringLiteral("text/plain");
}

QString SubtitleEntry::toSrtString() const {
  // A translation may come back with blank lines; written as they are, each would end the cue early
  // for whoever reads the file.
  static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
  QStringList lines = translatedText.split(lineBreak);
  if (lines.size() > 1) lines.removeIf([](const QString& line) { return core::utils::trimmed(line).isEmpty(); });
  return QString::number(index) + u'\n' + timing + u'\n' + lines.join(u'\n') + u'\n';
}

double SubtitleTranslationState::progress() const {
  if (entries.isEmpty()) return 0.0;
  return static_cast<double>(translatedCount) / static_cast<double>(entries.size());
}

bool SubtitleTranslationState::isAllTranslated() const {
  return !entries.isEmpty() && translatedCount >= entries.size();
}

QString SubtitleTranslationState::toSrtContent() const {
  QString out;
  qsizetype size = 0;
  for (const auto& e : entries) size += e.timing.size() + e.translatedText.size() + 16;
  out.reserve(size);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    if (i > 0) out += u'\n';
    out += entries.at(i).toSrtString();
  }
  return out;
}

QList<SubtitleEntry> parseSrt(const QString& text) {
  static const QRegularExpression blockBreak(QStringLiteral("\\r?\\n\\r?\\n"));
  static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
  QList<SubtitleEntry> entries;
  const QString whole = core::utils::trimmed(text);
  if (whole.isEmpty()) return entries;
  const auto blocks = whole.split(blockBreak);
  entries.reserve(blocks.size());
  for (const auto& raw : blocks) {
    const auto lines = core::utils::trimmed(raw).split(lineBreak);
    if (lines.size() < 3) continue;
    const auto number = core::utils::parseInt(lines.at(0), core::utils::IntSyntax::decimalOrHex);
    if (!number) continue;
    const QString timing = core::utils::trimmed(lines.at(1));
    if (!timing.contains(QLatin1String("-->"))) continue;
    const QString body = core::utils::trimmed(lines.mid(2).join(u'\n'));
    if (body.isEmpty()) continue;
    entries.append(SubtitleEntry{*number, timing, body, QString(), false});
  }
  return entries;
}

}  // namespace features::translation
