#pragma once

// Line diff of two texts for the side-by-side diff page: a longest common subsequence of lines,
// the lines between two common ones paired positionally as modified, the rest added or removed.

#include <QList>
#include <QString>

#include <stdexcept>

namespace features::document_tools {

enum class DiffType { same, added, removed, modified };
[[nodiscard]] QString diffTypeName(DiffType type);  // "DiffType.same" ...

struct DiffBlock final {
  DiffType type = DiffType::same;
  QString content;  // the block's lines joined with line feeds
  qint64 startLine = 0;
  qint64 endLine = 0;

  [[nodiscard]] QString toString() const;
  bool operator==(const DiffBlock&) const = default;
};

struct DiffResult final {
  QList<DiffBlock> leftBlocks;
  QList<DiffBlock> rightBlocks;
  qint64 addedLines = 0;
  qint64 removedLines = 0;
  qint64 modifiedLines = 0;
  qint64 unchangedLines = 0;
  double similarity = 0;
};

struct LcsMatch final {
  qint64 leftIndex = 0;
  qint64 rightIndex = 0;
  QString line;
};

// The texts differ in more lines than the comparison takes on; raised before any memory grows with them.
class DiffTooLargeError final : public std::runtime_error {
 public:
  DiffTooLargeError(qint64 leftLines, qint64 rightLines);
};

class TextDiffService final {
 public:
  // Above this many cells the comparison refuses. Its table is computed only in a band of diagonals
  // as wide as the lines outside a longest common subsequence (lines found on one side only, and
  // equal first and last lines, left out), in whole words of 64 cells, one row per left line: the
  // work grows with that band (a few tenths of a second at the bound), its memory with the band
  // times the root of the lines.
  static constexpr qint64 kMaxBandCells = 4'000'000'000;

  [[nodiscard]] static TextDiffService& instance();

  // Raises DiffTooLargeError only; safe to run on a worker thread.
  [[nodiscard]] DiffResult compareTexts(const QString& left, const QString& right) const;
  [[nodiscard]] QList<LcsMatch> longestCommonSubsequence(const QStringList& left, const QStringList& right) const;

 private:
  TextDiffService() = default;
};

}  // namespace features::document_tools
