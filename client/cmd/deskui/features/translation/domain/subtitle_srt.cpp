/*
 * Cuts SRT text into cues and joins cues into SRT text, with the rule structs deciding where its
 * callers differ. Reading first unifies line ends, then splits the text into blocks, then checks
 * each block for a number, a timing and a text, dropping a block that lacks one. Blocks, lines and
 * trimmed pieces are views into one string, and they are copied when an entry is made. Writing
 * puts separators in front of cues rather than behind them, so skipped cues leave no gap. The
 * check for readable times stands apart: parsing accepts a timing line that merely holds the
 * arrow.
 */
#include "features/translation/domain/subtitle_srt.h"

#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"

#include <optional>
#include <utility>

namespace features::translation {

// The result points into the caller's text, which must outlive it. Text of white space alone gives
// an empty view.
QStringView subtitleTrimmed(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && core::utils::isTrimSpace(text[begin])) ++begin;
  while (end > begin && core::utils::isTrimSpace(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

QString subtitleLineFeeds(const QString& content, bool loneCrEndsLine) {
  QString text = content;
  // CR LF has to go before lone CR: the other way round "a\r\nb" would become "a\n\nb", and the
  // extra empty line would split a cue.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (loneCrEndsLine) text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The blocks are views into text. The last one is appended even when empty, so empty text gives
// one empty block, and callers must cope with blocks that hold nothing.
QList<QStringView> subtitleBlocks(QStringView text, bool blankLinesSeparate) {
  QList<QStringView> blocks;
  const qsizetype n = text.size();
  // The file's start counts as a line end: blank lines in front of the first cue (behind a BOM
  // too) part it from nothing, or its number would not be the block's first line.
  qsizetype start = 0;
  qsizetype lead = n > 0 && text[0] == QChar(0xFEFF) ? 1 : 0;
  for (; lead < n; ++lead) {
    if (text[lead] == QLatin1Char('\n')) {
      // The block starts right after the last leading line feed, so in "\n  1" the blanks before
      // the number stay.
      start = lead + 1;
    } else if (!blankLinesSeparate || !core::utils::isPatternSpace(text[lead])) {
      break;
    }
  }
  qsizetype i = start;
  while (i < n) {
    if (text[i] != QLatin1Char('\n')) {
      ++i;
      continue;
    }
    // A separator ends at the last line feed of its white-space run, so the next block starts on
    // the line after it.
    qsizetype lastFeed = i;
    qsizetype j = i + 1;
    // Runs through the whole white-space stretch. In "a\n \n\nb" the stretch from index 1 ends at
    // 4, so the block is "a" and the next starts at 5.
    if (blankLinesSeparate) {
      while (j < n && core::utils::isPatternSpace(text[j])) {
        if (text[j] == QLatin1Char('\n')) lastFeed = j;
        ++j;
      }
    } else if (j < n && text[j] == QLatin1Char('\n')) {
      lastFeed = j++;
    }
    if (lastFeed > i) {
      blocks.append(text.sliced(start, i - start));
      start = lastFeed + 1;
      i = lastFeed + 1;
    } else {
      // A single line feed is an ordinary line end within the block, so start stays put.
      i = j;
    }
  }
  blocks.append(text.sliced(start));
  return blocks;
}

namespace {

// Milliseconds of one time at the start of text, and how much of it that took.
std::optional<std::pair<std::int64_t, qsizetype>> subtitleTime(QStringView text) {
  qsizetype at = 0;
  // Reads up to the given number of digits and returns how many it found. The ASCII limit is
  // needed because isDigit() accepts other scripts' digits, which number() could not convert by
  // subtracting '0'.
  const auto digits = [&](qsizetype most) {
    const qsizetype from = at;
    while (at < text.size() && at - from < most && text[at].isDigit() && text[at].unicode() < 0x80) ++at;
    return at - from;
  };
  const auto number = [&](qsizetype from, qsizetype count) {
    std::int64_t n = 0;
    for (qsizetype k = from; k < from + count; ++k) n = n * 10 + (text[k].unicode() - '0');
    return n;
  };
  // A fifth hour digit is left unread and then fails the colon test.
  const qsizetype hourDigits = digits(4);
  if (hourDigits == 0 || at >= text.size() || text[at] != QLatin1Char(':')) return std::nullopt;
  const std::int64_t hours = number(0, hourDigits);
  ++at;
  const qsizetype minuteAt = at;
  if (digits(2) != 2 || at >= text.size() || text[at] != QLatin1Char(':')) return std::nullopt;
  const std::int64_t minutes = number(minuteAt, 2);
  ++at;
  const qsizetype secondAt = at;
  if (digits(2) != 2 || at >= text.size() || (text[at] != QLatin1Char(',') && text[at] != QLatin1Char('.'))) {
    return std::nullopt;
  }
  const std::int64_t seconds = number(secondAt, 2);
  ++at;
  const qsizetype millisAt = at;
  const qsizetype millisDigits = digits(3);
  if (millisDigits == 0 || minutes > 59 || seconds > 59) return std::nullopt;
  std::int64_t millis = number(millisAt, millisDigits);
  // Missing digits are filled on the right, as in a decimal fraction: ".5" is 500 ms and ".05" is
  // 50 ms.
  for (qsizetype k = millisDigits; k < 3; ++k) millis *= 10;
  return std::pair{((hours * 60 + minutes) * 60 + seconds) * 1000 + millis, at};
}

}  // namespace

bool subtitleTimingReadable(QStringView timing) {
  const QStringView line = subtitleTrimmed(timing);
  const qsizetype arrow = line.indexOf(QLatin1String("-->"));
  if (arrow < 0) return false;
  const QStringView before = subtitleTrimmed(line.first(arrow));
  const QStringView after = subtitleTrimmed(line.sliced(arrow + 3));
  const auto start = subtitleTime(before);
  const auto end = subtitleTime(after);
  // The start time must use up all the text before the arrow, so a fourth millisecond digit there
  // is refused.
  if (!start || start->second != before.size() || !end) return false;
  // Position and style settings may follow the end time, after white space.
  if (end->second < after.size() && !after[end->second].isSpace()) return false;
  // Equal times pass, so a cue of no duration is readable.
  return end->first >= start->first;
}

QList<SubtitleSrtEntry> parseSubtitleSrt(const QString& content, const SrtReadRules& rules) {
  // Must live as long as the loop below, whose blocks and lines are views into it.
  const QString text = subtitleLineFeeds(content, rules.loneCrEndsLine);
  const QLatin1String arrow = rules.arrowNeedsBlanks ? kSubtitleTimingArrow : QLatin1String("-->");
  QList<SubtitleSrtEntry> entries;
  for (const QStringView raw : subtitleBlocks(text, rules.blankLinesSeparate)) {
    const QStringView block = rules.trimBlocks ? subtitleTrimmed(raw) : raw;
    const auto lines = block.split(QLatin1Char('\n'));
    // Number, timing and at least one text line are needed; this also drops the empty blocks.
    if (lines.size() < 3) continue;
    // The number is read in full, as the language's integer parser reads it (a hex form too).
    const auto index = core::utils::parseInt(lines[0], core::utils::IntSyntax::decimalOrHex);
    if (!index) continue;
    const QStringView timing = subtitleTrimmed(lines[1]);
    if (!timing.contains(arrow)) continue;
    QString body;
    for (qsizetype k = 2; k < lines.size(); ++k) {
      if (k > 2) body += QLatin1Char('\n');
      body += rules.trimTextLines ? subtitleTrimmed(lines[k]) : lines[k];
    }
    // The joined text is trimmed even when trimTextLines is off: "  lead  \n  trail  " becomes
    // "lead  \n  trail". A cue left with no text is dropped.
    const QStringView trimmed = subtitleTrimmed(body);
    if (trimmed.isEmpty()) continue;
    entries.append({*index, timing.toString(), trimmed.toString()});
  }
  return entries;
}

namespace {

void appendTextLines(QString& out, QStringView text, bool trimLines) {
  bool first = true;
  const auto append = [&](QStringView line) {
    if (!first) out += QLatin1Char('\n');
    out += line;
    first = false;
  };
  if (trimLines) {
    qsizetype start = 0;
    // Runs one step past the end, so the last line is flushed without a line break after it. CR LF
    // leaves an empty piece between its two characters, which is dropped like a blank line.
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r')) continue;
      const QStringView kept = subtitleTrimmed(text.sliced(start, i - start));
      if (!kept.isEmpty()) append(kept);
      start = i + 1;
    }
    return;
  }
  // Lines end at LF or CR LF; a lone CR stays in its line. A text of one line goes as it is.
  QList<QStringView> lines = text.split(QLatin1Char('\n'));
  // The last line is left out because no line feed follows it, so a CR at its end is a lone one
  // and stays.
  for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].endsWith(QLatin1Char('\r'))) lines[k].chop(1);
  }
  for (const QStringView line : lines) {
    // A text of one line is written even if blank, which keeps the text line of an empty cue in
    // place.
    if (lines.size() > 1 && subtitleTrimmed(line).isEmpty()) continue;
    append(line);
  }
}

}  // namespace

QString buildSubtitleSrt(const QList<SubtitleSrtEntry>& entries, const SrtWriteRules& rules) {
  QString out;
  qsizetype size = 0;
  // Merely an estimate to save reallocations; the string still grows if it is too small.
  for (const auto& entry : entries) size += entry.timing.size() + entry.text.size() + 24;
  out.reserve(size);
  std::int64_t counter = 1;
  bool written = false;
  for (const auto& entry : entries) {
    // Skipping comes before the counter and the separator, so a dropped cue uses no number and
    // adds no blank line.
    if (rules.skipEmptyTexts && subtitleTrimmed(entry.text).isEmpty()) continue;
    if (written) out += QLatin1Char('\n');
    written = true;
    out += QString::number(rules.renumber ? counter++ : entry.index);
    out += QLatin1Char('\n');
    if (rules.trimLines) {
      QString timing = subtitleTrimmed(entry.timing).toString();
      // Trimming has removed the outer breaks, so the ones replaced here are inside the timing and
      // would otherwise split its line.
      timing.replace(QLatin1Char('\r'), QLatin1Char(' '));
      timing.replace(QLatin1Char('\n'), QLatin1Char(' '));
      out += timing;
    } else {
      out += entry.timing;
    }
    out += QLatin1Char('\n');
    appendTextLines(out, entry.text, rules.trimLines);
    out += QLatin1Char('\n');
  }
  if (written && rules.blankLineAfterLast) out += QLatin1Char('\n');
  return out;
}

}  // namespace features::translation
