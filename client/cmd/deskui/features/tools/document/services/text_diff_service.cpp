#include "features/tools/document/services/text_diff_service.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace features::document_tools {

namespace {

QStringList diffLines(const QString& text) {
  if (text.isEmpty()) {
    return {};
  }
  return text.split(u'\n');
}

struct DiffWalk final {
  DiffResult result;
  qint64 nextLeft = 1;
  qint64 nextRight = 1;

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

namespace {

using Word = std::uint64_t;
constexpr qint64 kWordBits = 64;

// Lines as numbers, so that comparing two lines compares two integers.
struct InternedLines {
  std::vector<int> left;
  std::vector<int> right;
  int distinct = 0;
};

InternedLines intern(const QStringList& left, const QStringList& right) {
  QHash<QString, int> ids;
  ids.reserve(left.size() + right.size());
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
  InternedLines lines;
  lines.left = idsOf(left);
  lines.right = idsOf(right);
  lines.distinct = static_cast<int>(ids.size());
  return lines;
}

// The rows of the table L of the rule, one left line at a time, in the bit-parallel form: bit j-1
// of a row is clear exactly where L[i][j] exceeds L[i][j-1]. A left line changes only the words
// from its first match on the right up to where the carry stops, so a row costs its matches.
class BitRows final {
 public:
  BitRows(const std::vector<int>& a, const std::vector<int>& b, int distinct, qint64 m)
      : a_(a), m_(m), words_(static_cast<size_t>((m + kWordBits - 1) / kWordBits)) {
    // Where each line stands on the right, ascending: the match mask of a row without a table of masks.
    first_.assign(static_cast<size_t>(distinct) + 1, 0);
    for (qint64 j = 0; j < m; ++j) {
      ++first_[static_cast<size_t>(b[static_cast<size_t>(j)]) + 1];
    }
    for (size_t id = 1; id < first_.size(); ++id) {
      first_[id] += first_[id - 1];
    }
    positions_.resize(static_cast<size_t>(m));
    std::vector<qint64> fill(first_.begin(), first_.end() - 1);
    for (qint64 j = 0; j < m; ++j) {
      positions_[static_cast<size_t>(fill[static_cast<size_t>(b[static_cast<size_t>(j)])]++)] = static_cast<int>(j);
    }
    v_.assign(words_, ~Word(0));
  }

  // Row i (from 1) from row i - 1.
  void next(qint64 i) {
    const int id = a_[static_cast<size_t>(i - 1)];
    const qint64 from = first_[static_cast<size_t>(id)];
    const qint64 to = first_[static_cast<size_t>(id) + 1];
    if (from == to) {
      return;  // no match: the row stays as it was
    }
    qint64 p = from;
    Word carry = 0;
    for (qint64 w = positions_[static_cast<size_t>(p)] / kWordBits; w < qint64(words_); ++w) {
      Word mask = 0;
      const qint64 end = (w + 1) * kWordBits;
      while (p < to && positions_[static_cast<size_t>(p)] < end) {
        mask |= Word(1) << (positions_[static_cast<size_t>(p)] % kWordBits);
        ++p;
      }
      // A word without a match stays as it is when no carry comes in, and so does a word of ones
      // (every word above the highest zero), which passes a carry on: skip to the next match.
      if (mask == 0 && (carry == 0 || w > highestZeroWord_)) {
        if (p == to) {
          break;
        }
        w = positions_[static_cast<size_t>(p)] / kWordBits - 1;
        continue;
      }
      const Word v = v_[static_cast<size_t>(w)];
      const Word u = v & mask;
      const Word sum = v + u;
      Word out = sum < v ? 1 : 0;
      const Word total = sum + carry;
      out |= total < sum ? 1 : 0;
      const Word row = total | (v & ~mask);
      v_[static_cast<size_t>(w)] = row;
      if (row != ~Word(0) && w > highestZeroWord_) {
        highestZeroWord_ = w;
      }
      carry = out;
    }
  }

  // Whether L[i][j] exceeds L[i][j-1] for the current row, j from 1 to m.
  [[nodiscard]] bool rises(qint64 j) const {
    return ((v_[static_cast<size_t>((j - 1) / kWordBits)] >> ((j - 1) % kWordBits)) & 1U) == 0;
  }

  // Length of a longest common subsequence once every row is done.
  [[nodiscard]] qint64 length() const {
    qint64 zeros = 0;
    for (size_t w = 0; w < words_; ++w) {
      Word v = v_[w];
      if (w + 1 == words_ && m_ % kWordBits != 0) {
        v |= ~Word(0) << (m_ % kWordBits);
      }
      zeros += std::popcount(~v);
    }
    return zeros;
  }

  // Bits [from, from + count) of rises(j) of the current row (column j at bit j - from), columns
  // outside 1..m read as no rise.
  void copyRises(qint64 from, qint64 count, Word* out) const {
    const qint64 outWords = (count + kWordBits - 1) / kWordBits;
    for (qint64 q = 0; q < outWords; ++q) {
      Word word = ~rowBitsFrom(from + q * kWordBits - 1);
      if (q == outWords - 1 && count % kWordBits != 0) {
        word &= ~(~Word(0) << (count % kWordBits));
      }
      out[q] = word;
    }
  }

 private:
  // 64 bits of the row from bit `start` (may be negative or beyond m); bits outside read as 1 (no rise).
  [[nodiscard]] Word rowBitsFrom(qint64 start) const {
    const auto at = [this](qint64 w) -> Word {
      return w >= 0 && w < qint64(words_) ? v_[static_cast<size_t>(w)] : ~Word(0);
    };
    const qint64 w = start >= 0 ? start / kWordBits : (start - kWordBits + 1) / kWordBits;
    const int shift = static_cast<int>(start - w * kWordBits);
    Word low = at(w);
    Word high = at(w + 1);
    if (w == qint64(words_) - 1 && m_ % kWordBits != 0) {
      low |= ~Word(0) << (m_ % kWordBits);
    }
    if (w + 1 == qint64(words_) - 1 && m_ % kWordBits != 0) {
      high |= ~Word(0) << (m_ % kWordBits);
    }
    return shift == 0 ? low : (low >> shift) | (high << (kWordBits - shift));
  }

  const std::vector<int>& a_;
  qint64 m_;
  size_t words_;
  std::vector<qint64> first_;
  std::vector<int> positions_;
  std::vector<Word> v_;
  qint64 highestZeroWord_ = -1;  // every word above it is all ones
};

// The matches of the rule's back-tracking over a and b, as (left index, right index) pairs in
// increasing order.
std::vector<std::pair<qint64, qint64>> lcsPairs(const InternedLines& lines) {
  const std::vector<int>& a = lines.left;
  const std::vector<int>& b = lines.right;
  qint64 n = static_cast<qint64>(a.size());
  qint64 m = static_cast<qint64>(b.size());
  std::vector<std::pair<qint64, qint64>> tail;
  // Equal last lines are matched first by the back-tracking, so a common end needs no table.
  while (n > 0 && m > 0 && a[static_cast<size_t>(n - 1)] == b[static_cast<size_t>(m - 1)]) {
    tail.emplace_back(n - 1, m - 1);
    --n;
    --m;
  }
  std::vector<std::pair<qint64, qint64>> pairs;
  if (n > 0 && m > 0) {
    // First the length of the subsequence: the back-tracking only visits cells of a longest
    // alignment, whose columns in row i lie from i - (n - length) to i + (m - length). Only that
    // band of each row is kept (the whole row when the band is wider).
    qint64 length = 0;
    {
      BitRows rows(a, b, lines.distinct, m);
      for (qint64 i = 1; i <= n; ++i) {
        rows.next(i);
      }
      length = rows.length();
    }
    const qint64 band = std::min((n - length) + (m - length) + 1, m);
    // Row i keeps the columns from bandStart(i); a band cut at an edge of the row moves inside it.
    const auto bandStart = [n, m, length, band](qint64 i) {
      return std::clamp(i - (n - length), qint64(1), m - band + 1);
    };
    if (n > TextDiffService::kMaxTableCells / band) {
      throw DiffTooLargeError(static_cast<qint64>(a.size()), static_cast<qint64>(b.size()));
    }
    const qint64 bandWords = (band + kWordBits - 1) / kWordBits;
    std::vector<Word> rises(static_cast<size_t>(n * bandWords));
    BitRows rows(a, b, lines.distinct, m);
    for (qint64 i = 1; i <= n; ++i) {
      rows.next(i);
      rows.copyRises(bandStart(i), band, rises.data() + (i - 1) * bandWords);
    }
    // L[i][j-1] < L[i-1][j] where the lines differ is L[i][j] > L[i][j-1]: go up, else (ties
    // included) go left.
    qint64 i = n;
    qint64 j = m;
    while (i > 0 && j > 0) {
      if (a[static_cast<size_t>(i - 1)] == b[static_cast<size_t>(j - 1)]) {
        pairs.emplace_back(i - 1, j - 1);
        --i;
        --j;
        continue;
      }
      const qint64 bit = j - bandStart(i);
      const Word word = rises[static_cast<size_t>((i - 1) * bandWords + bit / kWordBits)];
      if ((word >> (bit % kWordBits)) & 1U) {
        --i;
      } else {
        --j;
      }
    }
    std::reverse(pairs.begin(), pairs.end());
  }
  pairs.insert(pairs.end(), tail.rbegin(), tail.rend());
  return pairs;
}

}  // namespace

QList<LcsMatch> TextDiffService::longestCommonSubsequence(const QStringList& left, const QStringList& right) const {
  QList<LcsMatch> matches;
  for (const auto& [i, j] : lcsPairs(intern(left, right))) {
    matches.append({i, j, left.at(i)});
  }
  return matches;
}

DiffResult TextDiffService::compareTexts(const QString& left, const QString& right) const {
  const QStringList a = diffLines(left);
  const QStringList b = diffLines(right);
  const auto matches = lcsPairs(intern(a, b));
  DiffWalk walk;
  walk.result.leftBlocks.reserve(static_cast<qsizetype>(matches.size()) + 1);
  walk.result.rightBlocks.reserve(static_cast<qsizetype>(matches.size()) + 1);
  qint64 previousLeft = 0;
  qint64 previousRight = 0;
  for (const auto& [leftIndex, rightIndex] : matches) {
    walk.gap(a, previousLeft, leftIndex, b, previousRight, rightIndex);
    const QString& line = a.at(leftIndex);
    walk.result.leftBlocks.append(DiffBlock{DiffType::same, line, walk.nextLeft, walk.nextLeft});
    walk.result.rightBlocks.append(DiffBlock{DiffType::same, line, walk.nextRight, walk.nextRight});
    ++walk.nextLeft;
    ++walk.nextRight;
    ++walk.result.unchangedLines;
    previousLeft = leftIndex + 1;
    previousRight = rightIndex + 1;
  }
  walk.gap(a, previousLeft, a.size(), b, previousRight, b.size());
  const qint64 larger = std::max(a.size(), b.size());
  walk.result.similarity = larger == 0 ? 1.0 : double(walk.result.unchangedLines) / double(larger);
  return walk.result;
}

}  // namespace features::document_tools
