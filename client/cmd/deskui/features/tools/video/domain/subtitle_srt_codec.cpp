/*
 * Reads ASS and WebVTT subtitle text into numbered entries with SRT-style timing, and picks the
 * reader from the file extension. Both readers normalize line breaks first, then work on string
 * views into that normalized text, so it has to stay alive until they finish. Cues that lack
 * timing or text are skipped without an error, and numbers are given only to entries that are
 * kept, so they run from 1 without gaps.
 */
#include "features/tools/video/domain/subtitle_srt_codec.h"

#include "core/utils/text_rules.h"

#include <QStringView>

#include <algorithm>

namespace features::video_tools {

namespace {

using translation::kSubtitleTimingArrow;
using translation::subtitleBlocks;
using translation::subtitleLineFeeds;
using translation::subtitleTrimmed;

// A maxLength of 0 means no upper limit, so (1, 0) accepts one digit or more. The explicit range
// admits only ASCII digits, whereas QChar::isDigit would also accept those of other scripts.
bool isAsciiDigits(QStringView text, qsizetype minLength, qsizetype maxLength) {
  if (text.size() < minLength || (maxLength > 0 && text.size() > maxLength)) return false;
  for (const QChar c : text) {
    if (c.unicode() < u'0' || c.unicode() > u'9') return false;
  }
  return true;
}

}  // namespace

QList<SubtitleSrtEntry> parseSubtitleDocument(const QString& content, const QString& extension) {
  QString kind = extension.toLower();
  // Only the first dot is removed, so "ASS" and ".ass" both give "ass". Whatever matches neither
  // comparison below, including an empty extension, is read as SRT.
  if (const qsizetype dot = kind.indexOf(QLatin1Char('.')); dot >= 0) kind.remove(dot, 1);
  if (kind == QLatin1String("ass")) return parseSubtitleAss(content);
  if (kind == QLatin1String("vtt")) return parseSubtitleVtt(content);
  return parseSubtitleSrt(content);
}

// Turns "00:00:01.000 --> 00:00:02.500 align:start" into a timing with 00:00:01,000 on the left
// and 00:00:02,500 on the right. The cue's own identifier isn't kept.
QList<SubtitleSrtEntry> parseSubtitleVtt(const QString& content) {
  const QString text = subtitleLineFeeds(content);
  QList<SubtitleSrtEntry> entries;
  for (const QStringView block : subtitleBlocks(text)) {
    QList<QStringView> lines;
    for (const QStringView line : block.split(QLatin1Char('\n'))) {
      const QStringView trimmed = subtitleTrimmed(line);
      if (trimmed.isEmpty() || trimmed == QLatin1String("WEBVTT")) continue;
      lines.append(trimmed);
    }
    // Finds the first line with an arrow. Lines above it, such as a cue identifier, are ignored
    // because the text is gathered from the line after it.
    qsizetype at = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
      if (lines[k].contains(kSubtitleTimingArrow)) {
        at = k;
        break;
      }
    }
    // Skips blocks without an arrow, such as notes or styles, and cues with no line after the
    // timing.
    if (at < 0 || at == lines.size() - 1) continue;
    // The words on either side of the arrow; cue settings after the end are dropped. A cue
    // without both has no timing.
    const QStringView timingLine = lines[at];
    const qsizetype arrow = timingLine.indexOf(kSubtitleTimingArrow);
    // Walks left from the arrow, first over spaces and then over the word, and does the same to
    // the right below. An empty word on either side means the time is missing.
    qsizetype startEnd = arrow;
    while (startEnd > 0 && core::utils::isPatternSpace(timingLine[startEnd - 1])) --startEnd;
    qsizetype startBegin = startEnd;
    while (startBegin > 0 && !core::utils::isPatternSpace(timingLine[startBegin - 1])) --startBegin;
    qsizetype endBegin = arrow + kSubtitleTimingArrow.size();
    while (endBegin < timingLine.size() && core::utils::isPatternSpace(timingLine[endBegin])) ++endBegin;
    qsizetype endEnd = endBegin;
    while (endEnd < timingLine.size() && !core::utils::isPatternSpace(timingLine[endEnd])) ++endEnd;
    if (startBegin == startEnd || endBegin == endEnd) continue;
    QString timing = timingLine.sliced(startBegin, startEnd - startBegin).toString() + kSubtitleTimingArrow +
                     timingLine.sliced(endBegin, endEnd - endBegin).toString();
    // Done after the settings are cut off, so only the two times are affected.
    timing.replace(QLatin1Char('.'), QLatin1Char(','));
    QString body;
    for (qsizetype m = at + 1; m < lines.size(); ++m) {
      if (m > at + 1) body += QLatin1Char('\n');
      body += lines[m];
    }
    const QStringView trimmed = subtitleTrimmed(body);
    if (trimmed.isEmpty()) continue;
    entries.append({entries.size() + 1, timing, trimmed.toString()});
  }
  return entries;
}

// Converts "0:01:02.25" to "00:01:02,250": the hour gets at least two digits and the fraction
// exactly three.
QString assTimestampToSrt(const QString& value) {
  const QStringView t = subtitleTrimmed(value);
  const qsizetype first = t.indexOf(QLatin1Char(':'));
  // Each separator is searched only behind the previous one, and -1 is passed along, so a single
  // test of point covers all three.
  const qsizetype second = first < 0 ? -1 : t.indexOf(QLatin1Char(':'), first + 1);
  const qsizetype point = second < 0 ? -1 : t.indexOf(QLatin1Char('.'), second + 1);
  if (point >= 0) {
    const QStringView hours = t.first(first);
    const QStringView minutes = t.sliced(first + 1, second - first - 1);
    const QStringView seconds = t.sliced(second + 1, point - second - 1);
    const QStringView fraction = t.sliced(point + 1);
    if (isAsciiDigits(hours, 1, 0) && isAsciiDigits(minutes, 2, 2) && isAsciiDigits(seconds, 2, 2) &&
        isAsciiDigits(fraction, 1, 3)) {
      QString out;
      out.reserve(12 + hours.size());
      if (hours.size() < 2) out += QLatin1Char('0');
      out += hours;
      out += QLatin1Char(':');
      out += minutes;
      out += QLatin1Char(':');
      out += seconds;
      out += QLatin1Char(',');
      out += fraction;
      // Zeros go on the right because the digits are a decimal fraction: "5" is half a second and
      // becomes "500", not "005".
      for (qsizetype pad = fraction.size(); pad < 3; ++pad) out += QLatin1Char('0');
      return out;
    }
  }
  // Any other shape is passed on with its dots turned into commas instead of being rejected. Empty
  // input stays empty, and parseSubtitleAss relies on that to drop the line.
  QString out = t.toString();
  out.replace(QLatin1Char('.'), QLatin1Char(','));
  return out;
}

QList<SubtitleSrtEntry> parseSubtitleAss(const QString& content) {
  // Unlike the other readers, a lone CR is no line break here.
  const QString text = subtitleLineFeeds(content, false);
  QList<SubtitleSrtEntry> entries;
  bool inEvents = false;
  bool formatSeen = false;
  qsizetype startAt = -1;
  qsizetype endAt = -1;
  qsizetype textAt = -1;
  const QStringView all(text);
  qsizetype lineStart = 0;
  // The <= lets the last line be handled even when it is empty. At the end lineStart becomes size
  // + 1, which ends the loop.
  while (lineStart <= all.size()) {
    qsizetype lineEnd = all.indexOf(QLatin1Char('\n'), lineStart);
    if (lineEnd < 0) lineEnd = all.size();
    const QStringView line = subtitleTrimmed(all.sliced(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;
    // Any section header other than [Events] ends the events, so dialogue lines outside that
    // section are ignored.
    if (line.startsWith(QLatin1Char('['))) {
      inEvents = line.compare(QLatin1String("[events]"), Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inEvents) continue;
    if (line.startsWith(QLatin1String("format:"), Qt::CaseInsensitive)) {
      const QStringView rest = line.sliced(line.indexOf(QLatin1Char(':')) + 1);
      // A later Format line replaces the earlier column order completely. Within one line the
      // first column of a given name wins.
      startAt = endAt = textAt = -1;
      qsizetype position = 0;
      for (const QStringView piece : rest.split(QLatin1Char(','))) {
        const QString name = subtitleTrimmed(piece).toString().toLower();
        if (name == QLatin1String("start") && startAt < 0) startAt = position;
        if (name == QLatin1String("end") && endAt < 0) endAt = position;
        if (name == QLatin1String("text") && textAt < 0) textAt = position;
        ++position;
      }
      formatSeen = true;
      continue;
    }
    if (!formatSeen || !line.startsWith(QLatin1String("dialogue:"), Qt::CaseInsensitive)) continue;
    if (startAt < 0 || endAt < 0 || textAt < 0) continue;
    const QStringView rest = line.sliced(line.indexOf(QLatin1Char(':')) + 1);
    const auto values = rest.split(QLatin1Char(','));
    // Guards the indexing below and also ensures that the loop over textAt finds a comma at each
    // step. With Start, End and Text at 1, 2 and 3, a line needs at least four values.
    if (std::max({startAt, endAt, textAt}) >= values.size()) continue;
    // The text runs from its column to the end, so its own commas survive.
    QStringView textColumn = rest;
    // With textAt = 3, "0,0:00:01.00,0:00:02.50,Hi, you" loses its first three columns and leaves
    // "Hi, you".
    for (qsizetype skip = 0; skip < textAt; ++skip) textColumn = textColumn.sliced(textColumn.indexOf(QLatin1Char(',')) + 1);
    QString body = textColumn.toString();
    body.replace(QStringLiteral("\\N"), QStringLiteral("\n"));
    // Override blocks "{...}"; a "{" without its "}" stays.
    QString plain;
    plain.reserve(body.size());
    // Jumps from each opening brace to the next closing one: "{\i1}Hi" becomes "Hi", while "Hi {x"
    // is kept whole.
    for (qsizetype k = 0; k < body.size(); ++k) {
      if (body[k] == QLatin1Char('{')) {
        const qsizetype close = body.indexOf(QLatin1Char('}'), k + 1);
        if (close >= 0) {
          k = close;
          continue;
        }
      }
      plain += body[k];
    }
    const QStringView trimmed = subtitleTrimmed(plain);
    const QString start = assTimestampToSrt(values[startAt].toString());
    const QString end = assTimestampToSrt(values[endAt].toString());
    if (trimmed.isEmpty() || start.isEmpty() || end.isEmpty()) continue;
    entries.append({entries.size() + 1, start + kSubtitleTimingArrow + end, trimmed.toString()});
  }
  return entries;
}

}  // namespace features::video_tools
