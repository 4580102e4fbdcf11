/*
 * Converts the voice production enums to and from protocol numbers, names and labels, and derives
 * display texts, progress shares and role lists from the records. The enum functions share
 * constant row tables indexed by the member's integer value, so row order has to follow the
 * declaration order in the header. Incoming numbers pass a range check and fall back to a chosen
 * member, while lookups by member index the table directly. Results depend on the arguments and
 * these constants alone.
 */
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace features::voice_production {

namespace {

struct VpEnumRow {
  const char* name;
  const char* label;
};

// A row's position is its enum value: splitDone is 3, so its row must be the fourth. A member
// added to the enum needs its row at the same place, or the names and labels after it shift. The
// row count also bounds what projectStatusFromValue accepts, here 1 to 9.
constexpr VpEnumRow kProjectRows[] = {{"created", "已创建"},      {"uploading", "上传中"}, {"splitting", "拆分中"},
                                      {"splitDone", "拆分完成"},  {"processing", "标注中"}, {"ready", "就绪"},
                                      {"synthesizing", "合成中"}, {"completed", "Completed"}, {"failed", "Failed"}};
constexpr VpEnumRow kChapterRows[] = {{"pending", "Pending"},     {"splitting", "拆分中"},        {"splitDone", "拆分完成"},
                                      {"llmProcessing", "LLM 标注中"}, {"ready", "就绪"},         {"synthesizing", "合成中"},
                                      {"completed", "Completed"}, {"failed", "Failed"}};
constexpr VpEnumRow kLineRows[] = {{"pending", "待合成"},
                                   {"synthesizing", "合成中"},
                                   {"completed", "Completed"},
                                   {"failed", "Failed"},
                                   {"skipped", "跳过"}};
constexpr VpEnumRow kEmotionRows[] = {{"unspecified", "未指定"}, {"neutral", "中性"}, {"happy", "高兴"},
                                      {"sad", "悲伤"},          {"angry", "愤怒"},   {"surprise", "惊讶"},
                                      {"fear", "恐惧"},         {"disgust", "厌恶"}, {"tender", "温柔"},
                                      {"excited", "激动"},      {"calm", "平静"},    {"serious", "严肃"},
                                      {"humorous", "幽默"}};
constexpr VpEnumRow kModelTypeRows[] = {
    {"unspecified", ""}, {"customVoice", ""}, {"voiceDesign", ""}, {"voiceClone", ""}};

// Splitter modes carry a description too, and vpRowOf takes VpEnumRow tables only, so the splitter
// functions index kSplitterRows themselves.
struct VpSplitterRow {
  const char* name;
  const char* label;
  const char* description;
};
constexpr VpSplitterRow kSplitterRows[] = {
    {"local", "本地正则", "使用内置正则表达式匹配章节标题，速度快，无需网络"},
    {"plugin", "文档解析", "使用本地文档解析与结构重建，支持 PDF/DOCX/EPUB"},
    {"llm", "LLM 智能切分", "使用大语言模型智能识别章节边界，适合无明显标题格式的文本"},
    {"vlm", "VLM 视觉切分", "使用视觉语言模型识别扫描件/图片中的章节结构"}};

// There is no bounds check, so e must be a declared member. The compiler does not check that the
// table belongs to the enum either; each caller has to pair them.
template <class E, std::size_t N>
const VpEnumRow& vpRowOf(const VpEnumRow (&rows)[N], E e) {
  return rows[static_cast<std::size_t>(e)];
}

// Members whose protocol numbers start at `first` and run on without gaps.
template <class E, std::size_t N>
E vpFromValue(const VpEnumRow (&)[N], int value, int first, E fallback) {
  // The table is passed only for its length N. With nine rows and first 1, the number 9 gives
  // index 8, the last member, while 0 gives -1 and 10 gives 9, which both yield the fallback.
  const int index = value - first;
  return index >= 0 && index < static_cast<int>(N) ? static_cast<E>(index) : fallback;
}

struct VpLanguageName {
  const char* code;
  const char* name;
};
constexpr VpLanguageName kLanguageNames[] = {{"zh-CN", "中文"},    {"en-US", "English"},  {"ja-JP", "日本語"},
                                             {"ko-KR", "한국어"},  {"de-DE", "Deutsch"},  {"fr-FR", "Français"},
                                             {"ru-RU", "Русский"}, {"pt-PT", "Português"}, {"es-ES", "Español"},
                                             {"it-IT", "Italiano"}};

// The cast comes before the division to keep the fraction: 5 of 10 is 0.5, not 0. A total below 1
// gives 0 instead of dividing by zero.
double vpRatio(int part, int total) { return total < 1 ? 0.0 : static_cast<double>(part) / total; }

}  // namespace

// Status members count from 0 but their protocol numbers from 1. The + 1 here and the first number
// 1 in the reverse function must change together: splitDone is 3, goes out as 4 and comes back as
// 3.
int projectStatusValue(ProjectStatus status) { return static_cast<int>(status) + 1; }
ProjectStatus projectStatusFromValue(int value) {
  return vpFromValue(kProjectRows, value, 1, ProjectStatus::created);
}
int chapterStatusValue(ChapterStatus status) { return static_cast<int>(status) + 1; }
ChapterStatus chapterStatusFromValue(int value) {
  return vpFromValue(kChapterRows, value, 1, ChapterStatus::pending);
}
int lineStatusValue(LineStatus status) { return static_cast<int>(status) + 1; }
LineStatus lineStatusFromValue(int value) { return vpFromValue(kLineRows, value, 1, LineStatus::pending); }
// Emotions need no shift, as their protocol numbers start at 0 like the enum. 0 is therefore a
// real member, unspecified, and only numbers outside 0 to 12 become neutral.
int speechEmotionValue(SpeechEmotion emotion) { return static_cast<int>(emotion); }
SpeechEmotion speechEmotionFromValue(int value) {
  return vpFromValue(kEmotionRows, value, 0, SpeechEmotion::neutral);
}
TTSModelType ttsModelTypeFromValue(int value) {
  return vpFromValue(kModelTypeRows, value, 0, TTSModelType::unspecified);
}

// Names are plain ASCII, so Latin-1 decoding is enough; the labels below hold Chinese text and
// must be decoded as UTF-8.
QString projectStatusName(ProjectStatus s) { return QString::fromLatin1(vpRowOf(kProjectRows, s).name); }
QString chapterStatusName(ChapterStatus s) { return QString::fromLatin1(vpRowOf(kChapterRows, s).name); }
QString lineStatusName(LineStatus s) { return QString::fromLatin1(vpRowOf(kLineRows, s).name); }
QString speechEmotionName(SpeechEmotion e) { return QString::fromLatin1(vpRowOf(kEmotionRows, e).name); }
QString ttsModelTypeName(TTSModelType t) { return QString::fromLatin1(vpRowOf(kModelTypeRows, t).name); }
QString splitterModeName(SplitterMode m) { return QString::fromLatin1(kSplitterRows[static_cast<int>(m)].name); }

QString projectStatusLabel(ProjectStatus s) { return QString::fromUtf8(vpRowOf(kProjectRows, s).label); }
QString chapterStatusLabel(ChapterStatus s) { return QString::fromUtf8(vpRowOf(kChapterRows, s).label); }
QString lineStatusLabel(LineStatus s) { return QString::fromUtf8(vpRowOf(kLineRows, s).label); }
QString speechEmotionLabel(SpeechEmotion e) { return QString::fromUtf8(vpRowOf(kEmotionRows, e).label); }
QString splitterModeLabel(SplitterMode m) { return QString::fromUtf8(kSplitterRows[static_cast<int>(m)].label); }
QString splitterModeDescription(SplitterMode m) {
  return QString::fromUtf8(kSplitterRows[static_cast<int>(m)].description);
}
// The name doubles as the wire value, so renaming a row in kSplitterRows also changes what is
// sent.
QString splitterModeWire(SplitterMode m) { return splitterModeName(m); }

QString VoiceProductionProject::fileSizeFormatted() const {
  if (sourceFileSize < 1) return {};
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double size = static_cast<double>(sourceFileSize);
  int divisions = 0;
  // Stopping after three divisions keeps the index within units; larger sizes stay in GB with a
  // growing number.
  while (size >= 1024 && divisions < 3) {
    size /= 1024;
    ++divisions;
  }
  // Whole bytes get no decimal, scaled sizes get one: 1536 is divided once and reads "1.5 KB".
  return QString::number(size, 'f', divisions == 0 ? 0 : 1) + u' ' + QLatin1String(units[divisions]);
}

bool DialogueLine::hasTtsOverride() const {
  return !ttsVoiceId.isEmpty() || !ttsLanguageCode.isEmpty() || ttsSpeed > 0;
}

QString DialogueLine::durationFormatted() const {
  if (audioDurationMs < 1) return {};
  const qint64 minutes = audioDurationMs / 60000;
  // These are the total seconds, cut rather than rounded, so 999 ms reads "0s". The minutes form
  // takes the remainder: 125000 ms is 2 minutes and 125 seconds, and 125 % 60 gives "2m 5s". Hours
  // are not split off.
  const qint64 seconds = audioDurationMs / 1000;
  if (minutes == 0) return QString::number(seconds) + u's';
  return QString::number(minutes) + QStringLiteral("m ") + QString::number(seconds % 60) + u's';
}

bool RoleInfo::hasProfile() const { return !description.isEmpty() || !accent.isEmpty() || !ttsInstruct.isEmpty(); }

QString TTSModelInfo::shortLabel() const {
  return parameterSize.isEmpty() ? displayName : displayName + QStringLiteral(" (") + parameterSize + u')';
}

QList<TTSLanguageInfo> languagesOfVoices(const QList<TTSVoiceInfo>& voices) {
  // The set answers whether a code was seen; the list holds the codes for sorting, since a QSet
  // has no defined order.
  QSet<QString> seen;
  QStringList codes;
  for (const auto& voice : voices) {
    for (const auto& code : voice.supportedLanguages) {
      if (!seen.contains(code)) {
        seen.insert(code);
        codes.append(code);
      }
    }
  }
  std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) { return a < b; });
  QList<TTSLanguageInfo> languages;
  languages.reserve(codes.size());
  for (const auto& code : codes) {
    QString name = code;
    for (const auto& known : kLanguageNames) {
      // Only a whole, exact code matches, so "zh" alone would keep its code as the name.
      if (code == QLatin1String(known.code)) name = QString::fromUtf8(known.name);
    }
    languages.append({code, name});
  }
  return languages;
}

std::optional<double> projectCardProgress(const VoiceProductionProject& p) {
  switch (p.status) {
    case ProjectStatus::created:
    case ProjectStatus::completed:
      return std::nullopt;
    case ProjectStatus::uploading:
    case ProjectStatus::failed:
      return 0.0;
    // The statuses from splitting to synthesizing share the panel's figures, so a change in
    // synthesisProgress also moves the project card.
    default:
      return synthesisProgress(p);
  }
}

double synthesisProgress(const VoiceProductionProject& p) {
  switch (p.status) {
    case ProjectStatus::splitting:
      return 0.05;
    case ProjectStatus::splitDone:
      return 0.10;
    case ProjectStatus::processing:
      // Annotation fills the band from 0.10 to 0.50, where ready stands, and synthesis fills the
      // rest. With 5 of 10 chapters processed this is 0.10 + 0.40 * 0.5 = 0.30.
      return 0.10 + 0.40 * vpRatio(p.processedChapters, p.totalChapters);
    case ProjectStatus::ready:
      return 0.50;
    case ProjectStatus::synthesizing:
      return 0.50 + 0.50 * vpRatio(p.synthesizedChapters, p.totalChapters);
    case ProjectStatus::completed:
      return 1.0;
    default:
      return 0.0;
  }
}

QStringList distinctRoles(const QList<DialogueLine>& lines) {
  QStringList roles;
  QSet<QString> seen;
  for (const auto& line : lines) {
    if (!seen.contains(line.role)) {
      seen.insert(line.role);
      roles.append(line.role);
    }
  }
  return roles;
}

QStringList sortedDistinctRoles(const QList<DialogueLine>& lines) {
  QStringList roles = distinctRoles(lines);
  std::sort(roles.begin(), roles.end(), [](const QString& a, const QString& b) { return a < b; });
  return roles;
}

QStringList roleSuggestions(const QStringList& known, const QString& typed, const QString& addPrefix) {
  const QString query = typed.toLower();
  QStringList out;
  for (const auto& name : known) {
    // An empty query is contained in every name, so an empty field lists all known roles.
    if (name.toLower().contains(query)) out.append(name);
  }
  // This check respects case, unlike the match above: with "Lin" known, typing "LIN" suggests
  // "Lin" and also offers to add "LIN".
  if (!typed.isEmpty() && !known.contains(typed)) out.append(addPrefix + typed);
  return out;
}

QString cutText(const QString& text, int limit) {
  // The limit counts UTF-16 units and leaves out the ellipsis, so a cut text is limit + 1 units
  // long.
  return text.size() > limit ? text.left(limit) + QChar(0x2026) : text;
}

}  // namespace features::voice_production
