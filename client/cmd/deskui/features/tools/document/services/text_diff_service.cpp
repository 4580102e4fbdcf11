#include "features/tools/document/services/text_diff_service.h"

#include <QHash>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace features::document_tools {

namespace {

// The lines of a text, cut at every line feed and nothing else (an empty text has none), kept as
// where each ends: views into the text, which it shares.
class TextLines final {
 public:
  explicit TextLines(const QString& text) : text_(text) {
    if (text.isEmpty()) {
      return;
    }
    const char16_t* const units = QStringView(text).utf16();
    const qsizetype size = text.size();
    // 64 units at a time as a mask of their line feeds (a loop the compiler turns into vector
    // compares), then one step per line feed.
    ends_.reserve(size_t(std::count(units, units + size, u'\n')) + 1);
    qsizetype at = 0;
    for (; at + 64 <= size; at += 64) {
      std::uint64_t feeds = 0;
      for (int k = 0; k < 64; ++k) {
        feeds |= std::uint64_t(units[at + k] == u'\n') << k;
      }
      for (; feeds != 0; feeds &= feeds - 1) {
        ends_.push_back(at + std::countr_zero(feeds));
      }
    }
    for (; at < size; ++at) {
      if (units[at] == u'\n') {
        ends_.push_back(at);
      }
    }
    ends_.push_back(size);
  }

  [[nodiscard]] qint64 size() const { return qint64(ends_.size()); }
  [[nodiscard]] QStringView text() const { return text_; }
  // How many lines end before unit `at`.
  [[nodiscard]] qint64 linesBefore(qsizetype at) const {
    return qint64(std::lower_bound(ends_.begin(), ends_.end(), at) - ends_.begin());
  }
  [[nodiscard]] QStringView operator[](qint64 i) const { return stretch(i, 1); }
  // Lines from..from+count-1 joined with line feeds: that stretch of the text.
  [[nodiscard]] QStringView stretch(qint64 from, qint64 count) const {
    const qsizetype begin = from == 0 ? 0 : ends_[size_t(from - 1)] + 1;
    return QStringView(text_).sliced(begin, ends_[size_t(from + count - 1)] - begin);
  }

 private:
  QString text_;
  std::vector<qsizetype> ends_;
};

// Lines equal at the start and at the end of both, found from their characters (one comparison of
// memory instead of one per line): never more than there are.
std::pair<qint64, qint64> equalEnds(const TextLines& a, const TextLines& b) {
  const QStringView x = a.text();
  const QStringView y = b.text();
  if (x.isEmpty() || y.isEmpty()) {
    return {0, 0};
  }
  constexpr qsizetype kChunk = 2048;
  const qsizetype shorter = std::min(x.size(), y.size());
  qsizetype front = 0;
  while (front + kChunk <= shorter && std::memcmp(x.utf16() + front, y.utf16() + front, kChunk * 2) == 0) {
    front += kChunk;
  }
  while (front < shorter && x[front] == y[front]) {
    ++front;
  }
  qsizetype back = 0;
  while (back + kChunk <= shorter &&
         std::memcmp(x.utf16() + x.size() - back - kChunk, y.utf16() + y.size() - back - kChunk, kChunk * 2) == 0) {
    back += kChunk;
  }
  while (back < shorter && x[x.size() - 1 - back] == y[y.size() - 1 - back]) {
    ++back;
  }
  // A line ending before the first difference is the same on both sides, and so is a line after a
  // line feed within the equal end (the last line ends at the text's end, not at a line feed).
  return {a.linesBefore(front), a.size() - 1 - std::min(a.linesBefore(x.size() - back), a.size() - 1)};
}

// Lists have no shortcut.
std::pair<qint64, qint64> equalEnds(const QStringList&, const QStringList&) { return {0, 0}; }

}  // namespace

// A side's lines and its blocks in pieces: a run of same blocks, one per line, or one other block.
struct DiffBlocks::Side final {
  struct Piece final {
    qint64 block = 0;  // the piece's first block
    qint64 line = 0;   // its first line, from 0
    qint64 lines = 0;
    DiffType type = DiffType::same;
  };

  explicit Side(const QString& text) : lines(text) {}

  void add(DiffType type, qint64 line, qint64 count) {
    pieces.push_back({blocks, line, count, type});
    blocks += type == DiffType::same ? count : 1;
  }
  [[nodiscard]] const Piece& pieceOfBlock(qint64 block) const {
    return *(std::upper_bound(pieces.begin(), pieces.end(), block, [](qint64 b, const Piece& p) { return b < p.block; }) - 1);
  }
  [[nodiscard]] const Piece& pieceOfLine(qint64 line) const {
    return *(std::upper_bound(pieces.begin(), pieces.end(), line, [](qint64 l, const Piece& p) { return l < p.line; }) - 1);
  }

  TextLines lines;
  std::vector<Piece> pieces;
  qint64 blocks = 0;
};

qsizetype DiffBlocks::size() const { return side_ ? qsizetype(side_->blocks) : 0; }

DiffBlock DiffBlocks::at(qsizetype i) const {
  Q_ASSERT(i >= 0 && i < size());
  const Side::Piece& piece = side_->pieceOfBlock(i);
  if (piece.type == DiffType::same) {
    const qint64 line = piece.line + (i - piece.block);
    return {DiffType::same, side_->lines[line].toString(), line + 1, line + 1};
  }
  return {piece.type, side_->lines.stretch(piece.line, piece.lines).toString(), piece.line + 1, piece.line + piece.lines};
}

qint64 DiffBlocks::lineCount() const { return side_ ? side_->lines.size() : 0; }

QStringView DiffBlocks::line(qint64 index) const {
  Q_ASSERT(index >= 0 && index < lineCount());
  return side_->lines[index];
}

DiffType DiffBlocks::typeOfLine(qint64 index) const {
  Q_ASSERT(index >= 0 && index < lineCount());
  return side_->pieceOfLine(index).type;
}

bool operator==(const DiffBlocks& blocks, const QList<DiffBlock>& list) {
  return blocks.size() == list.size() && std::equal(list.begin(), list.end(), blocks.begin());
}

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

// The table L over lines as numbers (L[i][j]: the longest common subsequence of the first i left
// and j right lines), kept only in a band of diagonals: bit j-1 of row i is clear exactly where
// L[i][j] exceeds L[i][j-1] (the bit-parallel form). A row changes only the
// words holding its band; cells left of it keep what they had and cells right of it repeat the last
// one, both no more than the table's own values, so every cell of a longest alignment inside the
// band gets its exact value, and so does every comparison the back-tracking makes there.
class BandTable final {
 public:
  BandTable(const std::vector<int>& a, const std::vector<int>& b, int distinct)
      : a_(a), n_(qint64(a.size())), m_(qint64(b.size())), words_((m_ + kWordBits - 1) / kWordBits) {
    // Where each line stands on the right, ascending, grouped by line.
    first_.assign(size_t(distinct) + 1, 0);
    for (const int id : b) {
      ++first_[size_t(id) + 1];
    }
    for (size_t id = 1; id < first_.size(); ++id) {
      first_[id] += first_[id - 1];
    }
    positions_.resize(size_t(m_));
    std::vector<qint64> fill(first_.begin(), first_.end() - 1);
    for (qint64 j = 0; j < m_; ++j) {
      positions_[size_t(fill[size_t(b[size_t(j)])]++)] = int(j);
    }
    // A line filling one column in 64 or more gets the mask of the whole row (at most 64 of them):
    // assembling its words from positions would cost more than the words themselves.
    dense_.assign(size_t(distinct), -1);
    for (int id = 0; id < distinct; ++id) {
      const qint64 count = first_[size_t(id) + 1] - first_[size_t(id)];
      if (count < kWordBits || count * kWordBits < m_) {
        continue;
      }
      dense_[size_t(id)] = qint64(masks_.size());
      masks_.resize(masks_.size() + size_t(words_), 0);
      for (qint64 k = first_[size_t(id)]; k < first_[size_t(id) + 1]; ++k) {
        const qint64 column = positions_[size_t(k)];
        masks_[size_t(dense_[size_t(id)] + column / kWordBits)] |= Word(1) << (column % kWordBits);
      }
    }
    // The walk back reads the rows a block at a time, each block recomputed from the row before it.
    rowsPerBlock_ = std::max<qint64>(1, qint64(std::ceil(std::sqrt(double(n_)))));
  }

  // Words of a row holding diagonals -p..q: what the band of (p, q) costs in cells, for the bound.
  [[nodiscard]] static qint64 stride(qint64 m, qint64 p, qint64 q) {
    return std::min((m + kWordBits - 1) / kWordBits, (p + q) / kWordBits + 2);
  }

  // All rows with the diagonals from -p to q; the length of a longest common subsequence when one
  // lies inside the band, less otherwise.
  qint64 run(qint64 p, qint64 q) {
    p_ = p;
    q_ = q;
    stride_ = stride(m_, p, q);
    v_.assign(size_t(words_), ~Word(0));
    checkpoints_.assign(size_t(n_ / rowsPerBlock_ * stride_), 0);
    for (qint64 i = 1; i <= n_; ++i) {
      step(i);
      if (i % rowsPerBlock_ == 0) {
        save(i, &checkpoints_[size_t((i / rowsPerBlock_ - 1) * stride_)]);
      }
    }
    block_ = -1;
    qint64 length = 0;
    for (const Word word : v_) {
      length += std::popcount(~word);  // the bits past column m stay set
    }
    return length;
  }

  // Whether L[i][j] exceeds L[i][j-1], for a cell of a longest alignment in the last run's band.
  [[nodiscard]] bool rises(qint64 i, qint64 j) {
    const qint64 block = (i - 1) / rowsPerBlock_;
    if (block != block_) {
      load(block);
    }
    const qint64 word = (j - 1) / kWordBits - start(i);
    Q_ASSERT(word >= 0 && word < stride_);
    const Word row = rows_[size_t((i - 1 - block * rowsPerBlock_) * stride_ + word)];
    return ((row >> ((j - 1) % kWordBits)) & 1U) == 0;
  }

 private:
  [[nodiscard]] qint64 firstWord(qint64 i) const { return i - p_ <= 1 ? 0 : (i - p_ - 1) / kWordBits; }
  [[nodiscard]] qint64 lastWord(qint64 i) const { return (std::min(i + q_, m_) - 1) / kWordBits; }
  // The stride_ words kept of row i: from its band's first word, moved left at the row's end.
  [[nodiscard]] qint64 start(qint64 i) const { return std::min(firstWord(i), words_ - stride_); }

  void save(qint64 i, Word* out) const { std::copy_n(v_.begin() + start(i), stride_, out); }

  // Row i from row i - 1. A word without a match and without a carry coming in stays as it is, which
  // lets a rare line skip to its next match.
  void step(qint64 i) {
    const int id = a_[size_t(i - 1)];
    qint64 w = firstWord(i);
    const qint64 last = lastWord(i);
    Word carry = 0;
    if (const qint64 dense = dense_[size_t(id)]; dense >= 0) {
      const Word* mask = masks_.data() + dense;
      for (; w <= last; ++w) {
        carry = add(w, mask[w], carry);
      }
      return;
    }
    const int* const begin = positions_.data();
    const int* end = begin + first_[size_t(id) + 1];
    const int* at = std::lower_bound(begin + first_[size_t(id)], end, int(w * kWordBits));
    while (w <= last) {
      if (carry == 0) {
        if (at == end) {
          return;
        }
        w = *at / kWordBits;
        if (w > last) {
          return;
        }
      }
      Word match = 0;
      const qint64 wordEnd = (w + 1) * kWordBits;
      for (; at != end && *at < wordEnd; ++at) {
        match |= Word(1) << (*at % kWordBits);
      }
      carry = add(w, match, carry);
      ++w;
    }
  }

  // One word of the row's addition, its carry chained in one instruction where the compiler has one.
  Word add(qint64 w, Word match, Word carry) {
    const Word v = v_[size_t(w)];
    unsigned long long out = 0;
#if defined(__clang__)
    const Word total = __builtin_addcll(v, v & match, carry, &out);
#else
    const Word sum = v + (v & match);
    const Word total = sum + carry;
    out = (sum < v || total < sum) ? 1 : 0;
#endif
    v_[size_t(w)] = total | (v & ~match);
    return out;
  }

  // The rows of one block, from the checkpoint of the row before it. Words right of that row's
  // band had not been reached then: all ones.
  void load(qint64 block) {
    const qint64 first = block * rowsPerBlock_ + 1;
    const qint64 last = std::min(first + rowsPerBlock_ - 1, n_);
    qint64 ones = 0;
    if (block > 0) {
      ones = start(first - 1) + stride_;
      std::copy_n(checkpoints_.begin() + (block - 1) * stride_, stride_, v_.begin() + start(first - 1));
    }
    std::fill(v_.begin() + std::min(ones, words_), v_.begin() + std::max(std::min(ones, words_), lastWord(last) + 1), ~Word(0));
    rows_.resize(size_t((last - first + 1) * stride_));
    for (qint64 i = first; i <= last; ++i) {
      step(i);
      save(i, &rows_[size_t((i - first) * stride_)]);
    }
    block_ = block;
  }

  const std::vector<int>& a_;
  qint64 n_;
  qint64 m_;
  qint64 words_;
  std::vector<qint64> first_;
  std::vector<int> positions_;
  std::vector<qint64> dense_;  // offset of a line's mask in masks_, or -1
  std::vector<Word> masks_;
  qint64 rowsPerBlock_ = 1;
  qint64 p_ = 0;
  qint64 q_ = 0;
  qint64 stride_ = 0;
  std::vector<Word> v_;            // the current row
  std::vector<Word> checkpoints_;  // the band of every rowsPerBlock_-th row
  std::vector<Word> rows_;         // the band of each row of the loaded block
  qint64 block_ = -1;
};

// Matches (left + t, right + t) for t from 0 to length - 1.
struct Run final {
  qint64 left = 0;
  qint64 right = 0;
  qint64 length = 0;
};

// The matches as the walk finds them, from the end, in runs of neighbouring ones.
class Runs final {
 public:
  // Matches (i - t, j - t) for t from 0 to count - 1.
  void add(qint64 i, qint64 j, qint64 count = 1) {
    if (!runs_.empty() && runs_.back().left == i + 1 && runs_.back().right == j + 1) {
      runs_.back().left -= count;
      runs_.back().right -= count;
      runs_.back().length += count;
    } else {
      runs_.push_back({i - count + 1, j - count + 1, count});
    }
  }
  [[nodiscard]] std::vector<Run> ascending() && {
    std::reverse(runs_.begin(), runs_.end());
    return std::move(runs_);
  }

 private:
  std::vector<Run> runs_;
};

// The matches of the table's back-tracking over a and b (a text's lines or a list's), in increasing
// order: a match wherever the lines are equal, else up where L[i][j-1] < L[i-1][j], else left.
template <class Lines>
std::vector<Run> lcsRuns(const Lines& a, const Lines& b) {
  const qint64 n = qint64(a.size());
  const qint64 m = qint64(b.size());
  Runs runs;
  // Equal last lines are matched first by the walk.
  const auto [equalHead, equalTail] = equalEnds(a, b);
  qint64 tail = std::min({equalTail, n, m});
  while (tail < n && tail < m && a[n - 1 - tail] == b[m - 1 - tail]) {
    ++tail;
  }
  if (tail > 0) {
    runs.add(n - 1, m - 1, tail);
  }
  // Equal first lines are not always matched to each other (the tie rule may match a repeated one
  // further right), but where one of i and j is within them L[i][j] is min(i, j): the walk there
  // needs no table, and the table of the lines between is theirs with head added.
  qint64 head = std::min({equalHead, n - tail, m - tail});
  while (head < n - tail && head < m - tail && a[head] == b[head]) {
    ++head;
  }
  const qint64 rows = n - tail - head;
  const qint64 columns = m - tail - head;

  QHash<QStringView, int> ids;
  const auto idsOf = [&ids](const Lines& lines, qint64 from, qint64 count) {
    std::vector<int> out(static_cast<size_t>(count));
    for (qint64 k = 0; k < count; ++k) {
      const QStringView line = lines[from + k];
      auto it = ids.constFind(line);
      if (it == ids.constEnd()) {
        it = ids.insert(line, int(ids.size()));
      }
      out[size_t(k)] = it.value();
    }
    return out;
  };
  const std::vector<int> left = idsOf(a, head, rows);
  const std::vector<int> right = idsOf(b, head, columns);
  const int distinct = int(ids.size());
  std::vector<char> onLeft(size_t(distinct), 0);
  std::vector<char> onRight(size_t(distinct), 0);
  for (const int id : left) {
    onLeft[size_t(id)] = 1;
  }
  for (const int id : right) {
    onRight[size_t(id)] = 1;
  }
  // A line found on one side only is never matched, and leaving it out keeps the walk: a right
  // one's column repeats the column before it and is always crossed to the left; a left one's row
  // repeats the row above it, and the walk slides left along it to the next rise of that row.
  std::vector<int> ra;
  std::vector<int> rb;
  std::vector<qint64> rowOf{0};  // the row (from 1) of each kept left line among the lines between
  std::vector<qint64> colOf{0};
  for (qint64 i = 0; i < rows; ++i) {
    if (onRight[size_t(left[size_t(i)])] != 0) {
      ra.push_back(left[size_t(i)]);
      rowOf.push_back(i + 1);
    }
  }
  for (qint64 j = 0; j < columns; ++j) {
    if (onLeft[size_t(right[size_t(j)])] != 0) {
      rb.push_back(right[size_t(j)]);
      colOf.push_back(j + 1);
    }
  }
  const qint64 nr = qint64(ra.size());
  const qint64 mr = qint64(rb.size());

  std::optional<BandTable> table;
  if (nr > 0 && mr > 0) {
    table.emplace(ra, rb, distinct);
    // The band holds every longest alignment once it spans diagonals -(nr - L) to mr - L. Widen it
    // from a little beyond the length difference until the length it gives proves that, within the
    // bound on its cells; each pass also bounds the width that is enough.
    const auto cells = [&](qint64 extra) {
      return nr * BandTable::stride(mr, std::max<qint64>(0, nr - mr) + extra, std::max<qint64>(0, mr - nr) + extra) * kWordBits;
    };
    if (cells(0) > TextDiffService::kMaxBandCells) {
      throw DiffTooLargeError(n, m);
    }
    qint64 widest = 0;
    for (qint64 high = std::max(nr, mr); widest < high;) {
      const qint64 mid = (widest + high + 1) / 2;
      if (cells(mid) <= TextDiffService::kMaxBandCells) {
        widest = mid;
      } else {
        high = mid - 1;
      }
    }
    qint64 extra = std::min<qint64>(32, widest);
    for (;;) {
      const qint64 p = std::max<qint64>(0, nr - mr) + extra;
      const qint64 length = table->run(p, std::max<qint64>(0, mr - nr) + extra);
      if (nr - length <= p) {
        break;
      }
      if (extra >= widest) {
        throw DiffTooLargeError(n, m);
      }
      extra = std::min({widest, 2 * extra + 1, nr - length - std::max<qint64>(0, nr - mr)});
    }
  }

  // The walk over the kept lines, from the end, tracking where it stands among all the lines
  // between so that the walk over the equal first lines starts where the table's would.
  qint64 r = nr;
  qint64 j = mr;
  qint64 arrival = rows;  // the row the walk stands in as it enters row r from below
  qint64 column = columns;
  qint64 endRow = 0;
  qint64 endColumn = 0;
  for (;;) {
    if (arrival > rowOf[size_t(r)]) {
      // Left lines left out lie between: their rows repeat row r (row 0 has no rise).
      while (j > 0 && !(r > 0 && table->rises(r, j))) {
        --j;
      }
      if (j == 0) {
        endRow = arrival;
        break;
      }
      column = colOf[size_t(j)];
    }
    if (r == 0) {
      endColumn = column;
      break;
    }
    // Left along row r (ties included) until a match or a rise takes the walk up.
    while (j > 0 && ra[size_t(r - 1)] != rb[size_t(j - 1)] && !table->rises(r, j)) {
      --j;
    }
    if (j == 0) {
      endRow = rowOf[size_t(r)];
      break;
    }
    const bool match = ra[size_t(r - 1)] == rb[size_t(j - 1)];
    if (match) {
      runs.add(head + rowOf[size_t(r)] - 1, head + colOf[size_t(j)] - 1);
    }
    arrival = rowOf[size_t(r)] - 1;
    column = colOf[size_t(j)] - (match ? 1 : 0);
    --r;
    j -= match ? 1 : 0;
  }

  // Where one of i and j is within the equal first lines: L[i][j] is min(i, j).
  qint64 i = head + endRow;
  qint64 k = head + endColumn;
  while (i > 0 && k > 0) {
    if (i == k) {
      runs.add(i - 1, i - 1, i);
      break;
    }
    if (a[i - 1] == b[k - 1]) {
      runs.add(i - 1, k - 1);
      --i;
      --k;
    } else if (i < k) {
      --k;
    } else {
      --i;
    }
  }
  return std::move(runs).ascending();
}

}  // namespace

QList<LcsMatch> TextDiffService::longestCommonSubsequence(const QStringList& left, const QStringList& right) const {
  QList<LcsMatch> matches;
  for (const Run& run : lcsRuns(left, right)) {
    for (qint64 t = 0; t < run.length; ++t) {
      matches.append({run.left + t, run.right + t, left.at(run.left + t)});
    }
  }
  return matches;
}

DiffResult TextDiffService::compareTexts(const QString& left, const QString& right) const {
  auto a = std::make_shared<DiffBlocks::Side>(left);
  auto b = std::make_shared<DiffBlocks::Side>(right);
  DiffResult result;
  // The lines between two common ones (or an end): the first of both sides paired as modified,
  // the rest removed or added.
  const auto gap = [&](qint64 leftFrom, qint64 leftTo, qint64 rightFrom, qint64 rightTo) {
    const qint64 x = leftTo - leftFrom;
    const qint64 y = rightTo - rightFrom;
    const qint64 k = std::min(x, y);
    if (k > 0) {
      a->add(DiffType::modified, leftFrom, k);
      b->add(DiffType::modified, rightFrom, k);
      result.modifiedLines += k;
    }
    if (x > k) {
      a->add(DiffType::removed, leftFrom + k, x - k);
      result.removedLines += x - k;
    }
    if (y > k) {
      b->add(DiffType::added, rightFrom + k, y - k);
      result.addedLines += y - k;
    }
  };
  qint64 previousLeft = 0;
  qint64 previousRight = 0;
  for (const Run& run : lcsRuns(a->lines, b->lines)) {
    gap(previousLeft, run.left, previousRight, run.right);
    a->add(DiffType::same, run.left, run.length);
    b->add(DiffType::same, run.right, run.length);
    result.unchangedLines += run.length;
    previousLeft = run.left + run.length;
    previousRight = run.right + run.length;
  }
  gap(previousLeft, a->lines.size(), previousRight, b->lines.size());
  const qint64 larger = std::max(a->lines.size(), b->lines.size());
  result.similarity = larger == 0 ? 1.0 : double(result.unchangedLines) / double(larger);
  result.leftBlocks = DiffBlocks(std::move(a));
  result.rightBlocks = DiffBlocks(std::move(b));
  return result;
}

}  // namespace features::document_tools
