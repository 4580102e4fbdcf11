/*
 * Walks the text once, line by line, and cuts where a block follows blank lines. The segments are
 * views into the caller's text, which must outlive them; joined in order they give back the whole
 * text, since blank lines stay with the segment before them.
 */
#include "features/llm/presentation/conversation/markdown/markdown_segments.h"

namespace features::llm::conversation {
namespace {

bool isFence(QStringView line) {
  const QStringView t = line.trimmed();
  return t.startsWith(QLatin1String("```")) || t.startsWith(QLatin1String("~~~"));
}

bool isBlank(QStringView line) { return line.trimmed().isEmpty(); }

}  // namespace

// "a\n\nb\nc" gives "a\n\n" and "b\nc": the blank line arms the cut, which happens at b. Empty
// text gives no segments.
QList<QStringView> splitMarkdownSegments(QStringView text) {
  QList<QStringView> segments;
  qsizetype segmentStart = 0;
  qsizetype pos = 0;
  bool inFence = false;
  bool previousBlank = false;
  const qsizetype n = text.size();
  while (pos < n) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
    if (end < 0) end = n;
    const QStringView line = text.mid(pos, end - pos);
    const bool wasInFence = inFence;
    // A new segment starts at a line after blank lines, unless it continues the block by indent.
    if (!wasInFence && previousBlank && !isBlank(line) && pos > segmentStart && !line.startsWith(QLatin1Char(' ')) &&
        !line.startsWith(QLatin1Char('\t'))) {
      segments.append(text.mid(segmentStart, pos - segmentStart));
      segmentStart = pos;
    }
    if (isFence(line)) inFence = !inFence;
    // Blank lines inside a fence do not count, so code is never cut.
    previousBlank = !wasInFence && !inFence && isBlank(line);
    pos = end + 1;
  }
  if (segmentStart < n) segments.append(text.mid(segmentStart));
  return segments;
}

}  // namespace features::llm::conversation
