/*
 * Computes text statistics and word frequencies from a string and formats them for display.
 * analyzeText makes separate passes over the same UTF-16 text for character classes, words,
 * paragraphs, sentences and lines, each with its own rules, and fills one DocumentStats. That
 * value then feeds formattedReadingTime and documentStatsReport. wordFrequency is independent of
 * it and shares only the English word scanner; getWordFrequency runs it on a worker. The service
 * holds no fields, so calls need no order between them.
 */
#include "features/tools/document/services/document_stats_service.h"

#include "core/async/worker.h"
#include "core/utils/text_rules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace features::document_tools {

namespace {

bool isStatsLetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
bool isStatsSpace(QChar c) { return core::utils::isPatternSpace(c); }

// Only the marks listed here count. Curly quotes and the middle dot are not among them, so “引号”·
// yields no punctuation at all.
bool isStatsPunctuation(char32_t c) {
  switch (c) {
    case U',': case U'.': case U';': case U':': case U'!': case U'?': case U'"': case U'\'': case U'-':
    case U'，': case U'。': case U'；': case U'：': case U'！': case U'？': case U'、': case U'「': case U'」':
    case U'【': case U'】': case U'《': case U'》': case U'（': case U'）': case U'—': case U'…':
      return true;
    default:
      return false;
  }
}

bool isSentenceEnd(QChar c) {
  switch (c.unicode()) {
    case u'.': case u'。': case u'!': case u'！': case u'?': case u'？':
      return true;
    default:
      return false;
  }
}

bool isWordLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Calls found(start, length) for every match of [a-zA-Z]+(?:'[a-zA-Z]+)?, left to right.
template <class Found>
void forEachEnglishWord(const QString& text, Found found) {
  // At most one apostrophe joins a word: "don't" is one match, while "rock'n'roll" gives "rock'n"
  // and then "roll".
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (!isWordLetter(text.at(i))) {
      ++i;
      continue;
    }
    const qsizetype start = i;
    while (i < n && isWordLetter(text.at(i))) {
      ++i;
    }
    // The apostrophe is taken only when a letter follows it, so a closing quote or a trailing
    // apostrophe stays outside the word.
    if (i + 1 < n && text.at(i) == u'\'' && isWordLetter(text.at(i + 1))) {
      i += 1;
      while (i < n && isWordLetter(text.at(i))) {
        ++i;
      }
    }
    found(start, i - start);
  }
}

bool blankPiece(QStringView piece) { return std::all_of(piece.begin(), piece.end(), isStatsSpace); }

// Pieces of the text between matches of \n\s*\n that hold more than white space.
qint64 paragraphsOf(const QString& text) {
  qint64 count = 0;
  qsizetype pieceStart = 0;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (text.at(i) != u'\n') {
      ++i;
      continue;
    }
    // Mimics the greedy \s* of the pattern: the separator ends at the last line feed of the white
    // space run. In "a\n \t\n  b" the next piece starts right after the second feed and keeps the
    // two leading spaces.
    qsizetype lastFeed = -1;
    qsizetype k = i + 1;
    while (k < n && isStatsSpace(text.at(k))) {
      if (text.at(k) == u'\n') {
        lastFeed = k;
      }
      ++k;
    }
    // A lone line feed is no separator, so the current piece goes on across it.
    if (lastFeed < 0) {
      ++i;
      continue;
    }
    // An empty piece counts as blank too, so line feeds at the start of the text add no paragraph.
    if (!blankPiece(QStringView(text).mid(pieceStart, i - pieceStart))) {
      ++count;
    }
    pieceStart = lastFeed + 1;
    i = lastFeed + 1;
  }
  if (!blankPiece(QStringView(text).mid(pieceStart))) {
    ++count;
  }
  return count;
}

qint64 roundHalfAway(double v) { return static_cast<qint64>(std::round(v)); }

}  // namespace

QString DocumentStats::formattedReadingTime() const {
  // The branch is chosen on the unrounded minutes and rounding comes last: 59.5 stays in the
  // minutes form and prints 60.
  const double m = readingTimeMinutes;
  if (m < 1) {
    return QStringLiteral("不到 1 分钟");
  }
  if (m < 60) {
    return QStringLiteral("约 ") + QString::number(roundHalfAway(m)) + QStringLiteral(" 分钟");
  }
  const auto hours = static_cast<qint64>(std::floor(m / 60));
  return QStringLiteral("约 ") + QString::number(hours) + QStringLiteral(" 小时 ") +
         QString::number(roundHalfAway(std::fmod(m, 60))) + QStringLiteral(" 分钟");
}

DocumentStatsService& DocumentStatsService::instance() {
  static DocumentStatsService service;
  return service;
}

DocumentStats DocumentStatsService::analyzeText(const QString& text) const {
  DocumentStats s;
  // Empty text keeps every count at zero, the sentence and line counts included; any other text
  // reports at least one of each.
  if (text.isEmpty()) {
    return s;
  }
  // Counts UTF-16 units, so an emoji outside the BMP adds two.
  s.totalCharacters = text.size();
  s.charactersNoSpaces = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return !isStatsSpace(c); });

  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = text.at(i).unicode();
    // Joins a surrogate pair into one code point and skips its low half, so that it is classified
    // once. The classes below do not cover everything, so their sum can be less than
    // totalCharacters.
    if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    if (c >= 0x4E00 && c <= 0x9FFF) {
      ++s.chineseCharacters;
    } else if (isStatsLetter(c)) {
      ++s.englishLetters;
    } else if (c >= U'0' && c <= U'9') {
      ++s.digitCount;
    } else if (isStatsPunctuation(c)) {
      ++s.punctuationCount;
    }
  }

  qint64 englishWords = 0;
  forEachEnglishWord(text, [&englishWords](qsizetype, qsizetype) { ++englishWords; });
  // Each Chinese character counts as a word of its own: "Hello, world! 你好。" has 2 + 2 = 4.
  s.wordCount = englishWords + s.chineseCharacters;
  s.paragraphCount = paragraphsOf(text);

  qint64 sentences = 0;
  for (qsizetype i = 0; i < n; ++i) {
    // Only the first mark of a run counts, so "?!" or "..." ends one sentence. A decimal point
    // counts as well.
    if (isSentenceEnd(text.at(i)) && (i == 0 || !isSentenceEnd(text.at(i - 1)))) {
      ++sentences;
    }
  }
  s.sentenceCount = std::max<qint64>(sentences, 1);
  // Assumes 400 Chinese characters or 200 English words a minute; 24000 Chinese characters take 60
  // minutes.
  s.readingTimeMinutes = double(s.chineseCharacters) / 400.0 + double(englishWords) / 200.0;

  qint64 lines = 0;
  qint64 total = 0;
  qsizetype start = 0;
  // The piece after the last line feed is a line even when empty, so "a\n" has two lines. Feeds
  // are left out of the lengths, but a carriage return before one is included.
  while (true) {
    const qsizetype feed = text.indexOf(u'\n', start);
    const qsizetype end = feed < 0 ? n : feed;
    const qint64 length = end - start;
    ++lines;
    total += length;
    s.longestLineLength = std::max(s.longestLineLength, length);
    if (feed < 0) {
      break;
    }
    start = feed + 1;
  }
  s.lineCount = lines;
  s.averageLineLength = lines == 0 ? 0 : double(total) / double(lines);
  return s;
}

QList<WordFrequency> DocumentStatsService::wordFrequency(const QString& text) const {
  struct Entry {
    QString word;
    qint64 count = 0;
  };
  std::vector<Entry> entries;  // first-insertion order
  // Maps a word to its position in entries rather than to a pointer, because push_back may move
  // the elements.
  std::unordered_map<std::string, size_t> englishIndex;
  forEachEnglishWord(text, [&](qsizetype start, qsizetype length) {
    if (length < 2) {
      return;
    }
    const QString word = text.mid(start, length).toLower();
    const std::string key = word.toStdString();
    const auto it = englishIndex.find(key);
    if (it == englishIndex.end()) {
      englishIndex.emplace(key, entries.size());
      entries.push_back({word, 1});
    } else {
      ++entries[it->second].count;
    }
  });

  // Everything but Chinese characters is dropped before the runs are cut, so a run can span
  // punctuation: "中国，中国" is read as 中国中国, where 中国 occurs twice.
  std::u16string chinese;
  chinese.reserve(static_cast<size_t>(text.size()));
  for (const QChar c : text) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5) {
      chinese.push_back(c.unicode());
    }
  }
  // A run of at most four BMP characters fits one 64-bit key (each unit is non-zero).
  for (size_t len = 2; len <= 4; ++len) {
    std::unordered_map<std::uint64_t, size_t> index;
    // Runs overlap: every start position counts. Adding len to pos, instead of subtracting it from
    // the unsigned size, keeps texts shorter than len from wrapping around.
    for (size_t pos = 0; pos + len <= chinese.size(); ++pos) {
      std::uint64_t key = 0;
      for (size_t k = 0; k < len; ++k) {
        key = (key << 16) | chinese[pos + k];
      }
      const auto it = index.find(key);
      if (it == index.end()) {
        index.emplace(key, entries.size());
        entries.push_back({QString::fromUtf16(chinese.data() + pos, static_cast<qsizetype>(len)), 1});
      } else {
        ++entries[it->second].count;
      }
    }
  }

  std::vector<Entry> kept;
  qint64 total = 0;
  for (auto& e : entries) {
    // Entries seen once are dropped and stay out of total, so percentages are shares of the
    // repeated entries. The total is taken before the list is cut to kMaxFrequentWords, so the
    // shown shares may sum to less than 100.
    if (e.count >= 2) {
      total += e.count;
      kept.push_back(std::move(e));
    }
  }
  // The stable sort keeps insertion order on ties: English words before Chinese runs, and shorter
  // runs before longer ones.
  std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.count > b.count; });
  QList<WordFrequency> out;
  for (size_t i = 0; i < kept.size() && i < static_cast<size_t>(kMaxFrequentWords); ++i) {
    out.append({kept[i].word, kept[i].count, total > 0 ? double(kept[i].count) / double(total) * 100.0 : 0.0});
  }
  return out;
}

QCoro::Task<QList<WordFrequency>> DocumentStatsService::getWordFrequency(QString text) const {
  // The task takes the text by value and the lambda keeps its own copy, so the worker does not
  // depend on the caller's string.
  auto work = [this, text] { return wordFrequency(text); };
  co_return co_await core::async::runOnWorker(work);
}

QString documentStatsReport(const DocumentStats& s) {
  const auto n = [](qint64 v) { return QString::number(v); };
  // The empty strings become the blank lines between the sections once the list is joined.
  QStringList lines{
      QStringLiteral("文档统计结果"),
      QString(12, u'='),
      QStringLiteral("字符数: ") + n(s.totalCharacters),
      QStringLiteral("字符数(无空格): ") + n(s.charactersNoSpaces),
      QStringLiteral("单词数: ") + n(s.wordCount),
      QStringLiteral("行数: ") + n(s.lineCount),
      QStringLiteral("段落数: ") + n(s.paragraphCount),
      QStringLiteral("句子数: ") + n(s.sentenceCount),
      QString(),
      QStringLiteral("字符分布"),
      QString(8, u'-'),
      QStringLiteral("中文字符: ") + n(s.chineseCharacters),
      QStringLiteral("英文字符: ") + n(s.englishLetters),
      QStringLiteral("数字: ") + n(s.digitCount),
      QStringLiteral("标点符号: ") + n(s.punctuationCount),
      QString(),
      QStringLiteral("阅读信息"),
      QString(8, u'-'),
      QStringLiteral("预计阅读时间: ") + s.formattedReadingTime(),
      QStringLiteral("最长行: ") + n(s.longestLineLength) + QStringLiteral(" 字符"),
      QStringLiteral("平均行长: ") + QString::number(s.averageLineLength, 'f', 1) + QStringLiteral(" 字符"),
  };
  return lines.join(u'\n') + u'\n';
}

}  // namespace features::document_tools
