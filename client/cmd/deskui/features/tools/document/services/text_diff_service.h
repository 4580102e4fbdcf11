#pragma once

// Line diff of two texts for the side-by-side diff page: a longest common subsequence of lines,
// the lines between two common ones paired positionally as modified, the rest added or removed.

#include <QList>
#include <QString>

#include <iterator>
#include <memory>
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

// The blocks of one side, kept as stretches of its text: a block, and its content, is made when it
// is asked for, so a result costs the line ends and a few words per difference on top of the two
// texts it shares. Copies share one side.
class DiffBlocks final {
 public:
  struct Side;

  class const_iterator final {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = DiffBlock;
    using difference_type = qsizetype;
    using reference = DiffBlock;
    struct pointer {
      DiffBlock block;
      const DiffBlock* operator->() const { return &block; }
    };

    const_iterator() = default;
    const_iterator(const DiffBlocks* blocks, qsizetype at) : blocks_(blocks), at_(at) {}
    DiffBlock operator*() const { return blocks_->at(at_); }
    pointer operator->() const { return {blocks_->at(at_)}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }

   private:
    const DiffBlocks* blocks_ = nullptr;
    qsizetype at_ = 0;
  };
  using iterator = const_iterator;
  using value_type = DiffBlock;
  using size_type = qsizetype;

  DiffBlocks() = default;
  explicit DiffBlocks(std::shared_ptr<const Side> side) : side_(std::move(side)) {}

  [[nodiscard]] qsizetype size() const;
  [[nodiscard]] bool isEmpty() const { return size() == 0; }
  [[nodiscard]] DiffBlock at(qsizetype i) const;
  [[nodiscard]] DiffBlock operator[](qsizetype i) const { return at(i); }
  [[nodiscard]] DiffBlock first() const { return at(0); }
  [[nodiscard]] DiffBlock last() const { return at(size() - 1); }
  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, size()}; }

  // The side's lines, from 0, for a view with one row per line.
  [[nodiscard]] qint64 lineCount() const;
  [[nodiscard]] QStringView line(qint64 index) const;
  [[nodiscard]] DiffType typeOfLine(qint64 index) const;

  friend bool operator==(const DiffBlocks& blocks, const QList<DiffBlock>& list);

 private:
  std::shared_ptr<const Side> side_;
};

struct DiffResult final {
  DiffBlocks leftBlocks;
  DiffBlocks rightBlocks;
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
