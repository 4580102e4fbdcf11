#pragma once

// Splits Markdown at blank lines that end a block (outside fenced code, not before an indented
// continuation), so that a streamed answer re-reads only its last, growing segments: the earlier
// ones compare equal and keep their laid-out documents.

#include <QList>
#include <QString>
#include <QStringView>

namespace features::agent::conversation {

[[nodiscard]] QList<QStringView> splitMarkdownSegments(QStringView text);

// One document's worth of the text. A segment that holds a long table or fenced code block is cut
// into pieces of at most kMarkdownPieceLines rows (lines), so that a block growing while it
// streams re-reads only its last piece. A piece after the first of a block reads the block's
// opening (the table's header and delimiter rows, the fence's opening line) before its own lines
// and, for code, a closing fence after them; it shows no gap before it, and a table piece shows
// no header row of its own.
struct MarkdownPiece {
  enum class Kind { text, tableRows, codeLines };
  QStringView body;
  QString lead;
  QString close;
  Kind kind = Kind::text;
  // Continues the block of the piece before it.
  bool continues = false;

  [[nodiscard]] QString source() const { return lead + body.toString() + close; }
  friend bool operator==(const MarkdownPiece&, const MarkdownPiece&) = default;
};

inline constexpr int kMarkdownPieceLines = 16;

[[nodiscard]] QList<MarkdownPiece> splitMarkdownPieces(QStringView text, int linesPerPiece = kMarkdownPieceLines);

}  // namespace features::agent::conversation
