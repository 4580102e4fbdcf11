#include "features/agent/workbench/presentation/conversation/markdown/markdown_segments.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace features::agent::conversation {
namespace {

bool isFence(QStringView line) {
  const QStringView t = line.trimmed();
  return t.startsWith(QLatin1String("```")) || t.startsWith(QLatin1String("~~~"));
}

bool isBlank(QStringView line) { return line.trimmed().isEmpty(); }

struct SegmentLine {
  qsizetype start;
  qsizetype end;  // after the line break, or the text's end
  QStringView text;
};

QList<SegmentLine> linesOfSegment(QStringView segment) {
  QList<SegmentLine> lines;
  qsizetype pos = 0;
  while (pos < segment.size()) {
    qsizetype nl = segment.indexOf(QLatin1Char('\n'), pos);
    const qsizetype end = nl < 0 ? segment.size() : nl + 1;
    lines.append({pos, end, segment.mid(pos, (nl < 0 ? segment.size() : nl) - pos)});
    pos = end;
  }
  return lines;
}

// The opening line of a fenced block at the left edge (a fence indented into a list item stays
// with the item): its fence character and run length, else none.
std::optional<std::pair<QChar, qsizetype>> fenceOpening(QStringView line) {
  if (line.isEmpty() || (line.front() != QLatin1Char('`') && line.front() != QLatin1Char('~'))) return std::nullopt;
  const QChar mark = line.front();
  qsizetype run = 0;
  while (run < line.size() && line.at(run) == mark) ++run;
  if (run < 3) return std::nullopt;
  if (mark == QLatin1Char('`') && line.mid(run).contains(QLatin1Char('`'))) return std::nullopt;
  return std::pair{mark, run};
}

// A closing fence for an opening of mark × run: up to three spaces, at least run marks, blanks.
bool closesFence(QStringView line, QChar mark, qsizetype run) {
  qsizetype i = 0;
  while (i < line.size() && i < 3 && line.at(i) == QLatin1Char(' ')) ++i;
  qsizetype marks = 0;
  while (i < line.size() && line.at(i) == mark) {
    ++i;
    ++marks;
  }
  return marks >= run && line.mid(i).trimmed().isEmpty();
}

// The cells of a table row: split at pipes that are not escaped, the outer ones dropped.
qsizetype tableCellCount(QStringView row) {
  QStringView t = row.trimmed();
  if (t.startsWith(QLatin1Char('|'))) t = t.mid(1);
  if (t.endsWith(QLatin1Char('|')) && !t.endsWith(QLatin1String("\\|"))) t.chop(1);
  qsizetype cells = 1;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t.at(i) == QLatin1Char('\\')) {
      ++i;
    } else if (t.at(i) == QLatin1Char('|')) {
      ++cells;
    }
  }
  return cells;
}

bool isDelimiterRow(QStringView row) {
  const QStringView t = row.trimmed();
  if (!t.contains(QLatin1Char('-'))) return false;
  for (const QChar c : t) {
    if (c != QLatin1Char('|') && c != QLatin1Char('-') && c != QLatin1Char(':') && c != QLatin1Char(' ') &&
        c != QLatin1Char('\t')) {
      return false;
    }
  }
  return true;
}

void appendTextPiece(QList<MarkdownPiece>& out, QStringView body) {
  if (!body.isEmpty()) out.append({.body = body});
}

// Pieces of one segment; the segment whole when it holds no block long enough to cut.
void piecesOfSegment(QList<MarkdownPiece>& out, QStringView segment, int perPiece) {
  const QList<SegmentLine> lines = linesOfSegment(segment);
  const auto span = [&](qsizetype from, qsizetype to) {  // lines [from, to)
    return from >= to ? QStringView() : segment.mid(lines[from].start, lines[to - 1].end - lines[from].start);
  };
  const auto lineBreakOf = [&](qsizetype i) {
    return lines[i].end > lines[i].start + lines[i].text.size() ? QStringLiteral("\n") : QString();
  };
  // A table that opens the segment: header and delimiter rows, then rows to the segment's end.
  if (lines.size() > perPiece + 2 && lines[0].text.contains(QLatin1Char('|')) && isDelimiterRow(lines[1].text) &&
      tableCellCount(lines[0].text) == tableCellCount(lines[1].text)) {
    const QString lead = lines[0].text.toString() + QLatin1Char('\n') + lines[1].text.toString() + QLatin1Char('\n');
    for (qsizetype from = 2; from < lines.size(); from += perPiece) {
      const qsizetype to = std::min<qsizetype>(lines.size(), from + perPiece);
      if (from == 2) {
        out.append({.body = span(0, to), .kind = MarkdownPiece::Kind::tableRows});
      } else {
        out.append({.body = span(from, to), .lead = lead, .kind = MarkdownPiece::Kind::tableRows, .continues = true});
      }
    }
    return;
  }
  qsizetype textFrom = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto opening = fenceOpening(lines[i].text);
    if (!opening) continue;
    qsizetype closer = i + 1;
    while (closer < lines.size() && !closesFence(lines[closer].text, opening->first, opening->second)) ++closer;
    const qsizetype bodyLines = closer - (i + 1);
    if (bodyLines <= perPiece) {
      i = closer;  // short: stays in the text around it
      continue;
    }
    appendTextPiece(out, span(textFrom, i));
    const QString lead = lines[i].text.toString() + QLatin1Char('\n');
    const QString fence = QString(opening->second, opening->first);
    const qsizetype end = std::min<qsizetype>(closer + 1, lines.size());  // the closing line goes with the last piece
    for (qsizetype from = i + 1; from < closer; from += perPiece) {
      const bool last = from + perPiece >= closer;
      const qsizetype to = last ? end : from + perPiece;
      MarkdownPiece piece{.body = from == i + 1 ? span(i, to) : span(from, to),
                          .lead = from == i + 1 ? QString() : lead,
                          .kind = MarkdownPiece::Kind::codeLines,
                          .continues = from != i + 1};
      if (!last) piece.close = (lineBreakOf(to - 1).isEmpty() ? QStringLiteral("\n") : QString()) + fence;
      out.append(piece);
    }
    textFrom = end;
    i = end - 1;
  }
  appendTextPiece(out, span(textFrom, lines.size()));
}

}  // namespace

QList<MarkdownPiece> splitMarkdownPieces(QStringView text, int linesPerPiece) {
  QList<MarkdownPiece> pieces;
  for (const QStringView segment : splitMarkdownSegments(text)) piecesOfSegment(pieces, segment, linesPerPiece);
  return pieces;
}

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
    previousBlank = !wasInFence && !inFence && isBlank(line);
    pos = end + 1;
  }
  if (segmentStart < n) segments.append(text.mid(segmentStart));
  return segments;
}

}  // namespace features::agent::conversation
