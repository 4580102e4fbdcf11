/*
 * Compares two texts line by line and answers with a block list for each side, line counts and a
 * similarity from 0 to 1. longestCommonSubsequence finds the unchanged lines as ascending pairs of
 * indices; compareTexts walks over them and hands each stretch between two matches to DiffWalk,
 * which labels it modified, removed or added. Indices run from 0, the line numbers in blocks from
 * 1. Inputs whose table would be too large raise DiffTooLargeError before it is allocated.
 */
#include "features/document_tools/services/text_diff_service.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace features::document_tools {

namespace {

QStringList diffLines(const QString& text) {
  // split would give one empty line for an empty text, which here has none. A text "a\n" does have
  // two lines, the second one empty.
  if (text.isEmpty()) {
    return {};
  }
  return text.split(u'\n');
}

struct DiffWalk final {
  DiffResult result;
  qint64 nextLeft = 1;
  qint64 nextRight = 1;

  // Takes the unmatched lines of both sides, with the To indices exclusive. The first min(x, y)
  // lines are paired by position as modified and the surplus is removed or added: 3 left lines
  // against 2 right ones give modified blocks of 2 lines and a removed block of 1.
  void gap(const QStringList& left, qint64 leftFrom, qint64 leftTo, const QStringList& right, qint64 rightFrom,
           qint64 rightTo) {
    const qint64 x = leftTo - leftFrom;
    const qint64 y = rightTo - rightFrom;
    const qint64 k = std::min(x, y);
    if (k > 0) {
      result.leftBlocks.append(block(DiffType::modified, left, leftFrom, k, nextLeft));
      result.rightBlocks.append(block(DiffType::modified, right, rightFrom, k, nextRight));
      nextLeft += k;
      nextRight += k;
      result.modifiedLines += k;
    }
    if (x > k) {
      result.leftBlocks.append(block(DiffType::removed, left, leftFrom + k, x - k, nextLeft));
      nextLeft += x - k;
      result.removedLines += x - k;
    }
    if (y > k) {
      result.rightBlocks.append(block(DiffType::added, right, rightFrom + k, y - k, nextRight));
      nextRight += y - k;
      result.addedLines += y - k;
    }
  }

  // count must be above zero, which gap checks first; 2 lines starting at number 3 give the range
  // 3 to 4.
  static DiffBlock block(DiffType type, const QStringList& lines, qint64 from, qint64 count, qint64 number) {
    return DiffBlock{type, lines.mid(from, count).join(u'\n'), number, number + count - 1};
  }
};

}  // namespace

QString diffTypeName(DiffType type) {
  switch (type) {
    case DiffType::same:
      return QStringLiteral("DiffType.same");
    case DiffType::added:
      return QStringLiteral("DiffType.added");
    case DiffType::removed:
      return QStringLiteral("DiffType.removed");
    case DiffType::modified:
      return QStringLiteral("DiffType.modified");
  }
  return {};
}

QString DiffBlock::toString() const {
  const QString shown = content.size() > 50 ? content.left(50) + QStringLiteral("...") : content;
  return QStringLiteral("DiffBlock(type: ") + diffTypeName(type) + QStringLiteral(", lines: ") + QString::number(startLine) +
         QStringLiteral("-") + QString::number(endLine) + QStringLiteral(", content: ") + shown + QStringLiteral(")");
}

DiffTooLargeError::DiffTooLargeError(qint64 leftLines, qint64 rightLines)
    : std::runtime_error(QStringLiteral("文本过大，无法比较（%1 行 × %2 行）").arg(leftLines).arg(rightLines).toStdString()) {}

TextDiffService& TextDiffService::instance() {
  static TextDiffService service;
  return service;
}

QList<LcsMatch> TextDiffService::longestCommonSubsequence(const QStringList& left, const QStringList& right) const {
  // Lines as numbers, so that a cell compares two integers.
  QHash<QString, int> ids;
  // Both texts share the one ids map, so equal lines get the same number on either side. Numbers
  // run from 0 in order of first appearance.
  auto idsOf = [&ids](const QStringList& lines) {
    std::vector<int> out;
    out.reserve(static_cast<size_t>(lines.size()));
    for (const auto& line : lines) {
      auto it = ids.constFind(line);
      if (it == ids.constEnd()) {
        it = ids.insert(line, static_cast<int>(ids.size()));
      }
      out.push_back(it.value());
    }
    return out;
  };
  const std::vector<int> a = idsOf(left);
  const std::vector<int> b = idsOf(right);
  qint64 n = static_cast<qint64>(a.size());
  qint64 m = static_cast<qint64>(b.size());

  // Equal last lines are matched first by the back-tracking, so a common end needs no table.
  QList<LcsMatch> tail;
  while (n > 0 && m > 0 && a[static_cast<size_t>(n - 1)] == b[static_cast<size_t>(m - 1)]) {
    tail.prepend({n - 1, m - 1, left.at(n - 1)});
    --n;
    --m;
  }
  // Dividing the limit avoids the overflow that n * m could cause. The common end is already cut
  // off here, while the error names the full line counts.
  if (n > 0 && m > 0 && n > kMaxTableCells / m) {
    throw DiffTooLargeError(left.size(), right.size());
  }

  // One bit per cell records the back-tracking's choice where the lines differ: set when
  // L[i][j-1] < L[i-1][j] (go up), clear otherwise (go left, ties included). Two rows of L suffice
  // to fill it.
  const size_t width = static_cast<size_t>(m) + 1;
  // Cells lie row after row, with (i, j) at bit i * width + j. For a width of 64, cell (2, 5) is
  // bit 133, that is bit 5 of word 2.
  std::vector<std::uint64_t> up((static_cast<size_t>(n) + 1) * width / 64 + 1, 0);
  std::vector<int> previous(width, 0);
  std::vector<int> current(width, 0);
  for (qint64 i = 1; i <= n; ++i) {
    current[0] = 0;
    const int ai = a[static_cast<size_t>(i - 1)];
    for (qint64 j = 1; j <= m; ++j) {
      const size_t sj = static_cast<size_t>(j);
      if (ai == b[sj - 1]) {
        current[sj] = previous[sj - 1] + 1;
      } else {
        const int above = previous[sj];
        const int leftValue = current[sj - 1];
        if (leftValue < above) {
          const size_t bit = static_cast<size_t>(i) * width + sj;
          up[bit / 64] |= std::uint64_t(1) << (bit % 64);
          current[sj] = above;
        } else {
          current[sj] = leftValue;
        }
      }
    }
    // previous now holds row i, and the older row is overwritten in the next pass.
    std::swap(previous, current);
  }

  QList<LcsMatch> head;
  qint64 i = n;
  qint64 j = m;
  // Walks from the last cell to an edge, so matches arrive last first. For the lines a, b against
  // b, a, cell (2, 2) is a tie and goes left to (2, 1), where b matches; the walk ends at (1, 0)
  // and a stays unmatched.
  while (i > 0 && j > 0) {
    if (a[static_cast<size_t>(i - 1)] == b[static_cast<size_t>(j - 1)]) {
      head.append({i - 1, j - 1, left.at(i - 1)});
      --i;
      --j;
    } else {
      const size_t bit = static_cast<size_t>(i) * width + static_cast<size_t>(j);
      if ((up[bit / 64] >> (bit % 64)) & 1U) {
        --i;
      } else {
        --j;
      }
    }
  }
  std::reverse(head.begin(), head.end());
  head.append(tail);
  return head;
}

DiffResult TextDiffService::compareTexts(const QString& left, const QString& right) const {
  const QStringList a = diffLines(left);
  const QStringList b = diffLines(right);
  const QList<LcsMatch> matches = longestCommonSubsequence(a, b);
  DiffWalk walk;
  qint64 previousLeft = 0;
  qint64 previousRight = 0;
  // previousLeft and previousRight are the first indices not yet covered, and walk's next numbers
  // stay exactly one above them. Each match becomes a one-line block of its own, even next to
  // another match.
  for (const auto& match : matches) {
    walk.gap(a, previousLeft, match.leftIndex, b, previousRight, match.rightIndex);
    walk.result.leftBlocks.append(DiffBlock{DiffType::same, match.line, walk.nextLeft, walk.nextLeft});
    walk.result.rightBlocks.append(DiffBlock{DiffType::same, match.line, walk.nextRight, walk.nextRight});
    ++walk.nextLeft;
    ++walk.nextRight;
    ++walk.result.unchangedLines;
    previousLeft = match.leftIndex + 1;
    previousRight = match.rightIndex + 1;
  }
  // The lines after the last match, or both whole texts when nothing matched.
  walk.gap(a, previousLeft, a.size(), b, previousRight, b.size());
  const qint64 larger = std::max(a.size(), b.size());
  // Two empty texts count as equal, which also avoids a division by zero. With 2 unchanged lines,
  // 4 lines against 3 give 0.5.
  walk.result.similarity = larger == 0 ? 1.0 : double(walk.result.unchangedLines) / double(larger);
  return walk.result;
}

}  // namespace features::document_tools
