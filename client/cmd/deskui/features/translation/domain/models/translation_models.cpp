/*
 * Derives answers from translation state held in memory and passes subtitle cues through the
 * shared SRT codec in both directions. Each direction has one fixed rule set, and cues are copied
 * between the tab's entry type and the codec's on the way. Reading puts a cue's text into
 * originalText while writing takes translatedText, so a written file that is read back has the
 * translations as its originals. The state methods compute from the fields at each call and cache
 * nothing.
 */
#include "features/translation/domain/models/translation_models.h"

#include "features/translation/domain/subtitle_srt.h"

#include <algorithm>

namespace features::translation {

namespace {

// The subtitle tab reads and writes its files as it always has: only an empty line parts two
// cues, "-->" needs no blanks around it, text lines keep their own blanks, and every cue is
// written under its own number, an untranslated one with an empty text line.
constexpr SrtReadRules kSubtitleTabReading{.loneCrEndsLine = false,
                                           .blankLinesSeparate = false,
                                           .arrowNeedsBlanks = false,
                                           .trimTextLines = false,
                                           .trimBlocks = true};
// With skipEmptyTexts off, a cue without a translation still leaves its number and timing in the
// file. Followed by another cue it gives three line feeds in a row, and the third begins the next
// block; trimBlocks in the reading rules removes it, or that cue's number would not be on the
// first line.
constexpr SrtWriteRules kSubtitleTabWriting{
    .renumber = false, .skipEmptyTexts = false, .trimLines = false, .blankLineAfterLast = false};

// Takes translatedText without looking at isTranslated, so an entry with no translation yields an
// empty text, not its original.
QList<SubtitleSrtEntry> translatedCues(const QList<SubtitleEntry>& entries) {
  QList<SubtitleSrtEntry> cues;
  cues.reserve(entries.size());
  for (const auto& e : entries) cues.append({e.index, e.timing, e.translatedText});
  return cues;
}

}  // namespace

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid after the call.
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

// The order matters: has_value() is tested before config is dereferenced.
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

// Wraps the entry in a list of one, so a single cue and a whole file are written by the same
// rules.
QString SubtitleEntry::toSrtString() const { return buildSubtitleSrt(translatedCues({*this}), kSubtitleTabWriting); }

// The early return avoids 0/0. The share comes from translatedCount, not from the entries' flags,
// so it can reach 1.0 while isAllTranslated() is still false.
double SubtitleTranslationState::progress() const {
  if (entries.isEmpty()) return 0.0;
  return static_cast<double>(translatedCount) / static_cast<double>(entries.size());
}

// all_of is true for an empty range, so an empty list has to be ruled out first.
bool SubtitleTranslationState::isAllTranslated() const {
  return !entries.isEmpty() && std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.isTranslated; });
}

bool SubtitleTranslationState::isPartlyTranslated() const {
  return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.isTranslated; }) && !isAllTranslated();
}

// Returns the numbers read from the file, not list positions; a file that repeats a number can
// give it twice here.
QList<qint64> SubtitleTranslationState::untranslatedIndexes() const {
  QList<qint64> out;
  for (const auto& e : entries) {
    if (!e.isTranslated) out.append(e.index);
  }
  return out;
}

QString SubtitleTranslationState::toSrtContent() const {
  return buildSubtitleSrt(translatedCues(entries), kSubtitleTabWriting);
}

QList<SubtitleEntry> parseSrt(const QString& text) {
  const auto cues = parseSubtitleSrt(text, kSubtitleTabReading);
  QList<SubtitleEntry> entries;
  entries.reserve(cues.size());
  // The values follow the order of SubtitleEntry's fields, so reordering those fields means
  // changing this line too.
  for (const auto& cue : cues) entries.append(SubtitleEntry{cue.index, cue.timing, cue.text, QString(), false});
  return entries;
}

}  // namespace features::translation
