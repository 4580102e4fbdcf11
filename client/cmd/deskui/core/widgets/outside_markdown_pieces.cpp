/*
 * Cuts a read document into pieces with signatures, and turns a shown document into it by
 * replacing only the pieces that differ. The cuts are positions of separators, and the signer
 * hashes what lies between two of them in a form that can be compared across documents. The
 * assembly then keeps the equal pieces at both ends, removes the middle and inserts the new one
 * step by step. Throughout, the lengths in the list of shown pieces must add up to the shown
 * document's text, since insert positions are computed from them.
 */
#include "core/widgets/outside_markdown_pieces.h"

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <utility>

namespace core::widgets {

namespace {

// The running hash is shifted into each step, so the order of the values counts and not just which
// ones occur.
quint64 mixed(quint64 seed, quint64 value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A format as it shows, without the index of the object it belongs to (a list, a table), which
// differs from one document to the next.
quint64 keyOf(QTextFormat format) {
  format.clearProperty(QTextFormat::ObjectIndex);
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out << format;
  return qHash(bytes, 0x5eed);
}

// Decides whether an item's place in its list is signed. For other styles it is left out, as it
// changes nothing that shows.
bool isNumbered(const QTextList* list) {
  switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
      return true;
    default:
      return false;
  }
}

// The separators: before each top-level block but the first, and before each table. A list is cut
// between any two items: each numbered item carries its own number.
std::vector<int> cutsOf(const QTextDocument& document) {
  std::vector<int> cuts{0};
  for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
    int cut = -1;
    if (const QTextFrame* frame = it.currentFrame()) {
      cut = frame->firstPosition() - 1;
    } else if (const QTextBlock block = it.currentBlock();
               block.position() > 0 && document.characterAt(block.position() - 1) == QChar::ParagraphSeparator) {
      // With paragraphs "ab" and "cd" the second block starts at 3 and the cut is 2. A block right
      // after a table has the table's end mark before it, not a paragraph separator, so it gets no
      // cut and stays in the table's piece.
      cut = block.position() - 1;
    }
    // Cuts must rise strictly. This drops the -1 of a block without a cut, and a cut at 0, where
    // the first piece starts already.
    if (cut <= cuts.back()) continue;
    cuts.push_back(cut);
  }
  return cuts;
}

// What the blocks starting in [first, last] show: their text and formats, the numbers of their
// numbered lists and the shape of their tables.
class Signer final {
 public:
  explicit Signer(const QTextDocument& document) : frames_(document.rootFrame()->childFrames()) {
    const QList<QTextFormat> formats = document.allFormats();
    keys_.reserve(static_cast<size_t>(formats.size()));
    for (const QTextFormat& format : formats) keys_.push_back(keyOf(format));
  }

  // Counts the runs of one format it signs into runs, and the cells of its tables into cells.
  quint64 sign(const QTextDocument& document, int first, int last, int& runs, int& cells) {
    quint64 h = 0x0123456789abcdefULL;
    // Lists are told apart by their order of appearance in this range, since their addresses
    // differ between documents. The second item of the first numbered list signs (0 << 32) | 1.
    QHash<const QTextList*, std::pair<int, int>> lists;  // ordinal, items seen
    // The end is inclusive because an empty block starts at the very separator that ends it: in
    // "ab", "", "cd" the cuts are 2 and 3, and the middle piece signs the block at 3.
    for (QTextBlock block = document.findBlock(first); block.isValid() && block.position() <= last; block = block.next()) {
      if (block.position() < first) continue;
      h = mixed(h, qHash(block.text()));
      h = mixed(h, key(block.blockFormatIndex()));
      h = mixed(h, key(block.charFormatIndex()));
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        ++runs;
        // The text is hashed already; the lengths add where each format begins and ends, so bold
        // moved to another word changes the signature.
        h = mixed(h, static_cast<quint64>(fragment.length()));
        h = mixed(h, key(fragment.charFormatIndex()));
      }
      if (const QTextList* list = block.textList()) {
        auto entry = lists.find(list);
        if (entry == lists.end()) entry = lists.insert(list, {static_cast<int>(lists.size()), 0});
        // keyOf() clears the index that ties a block format to its list, so the list's own format
        // is signed here. Otherwise a change of bullet style could go unnoticed.
        h = mixed(h, keyOf(list->format()));
        if (isNumbered(list)) h = mixed(h, (static_cast<quint64>(entry->first) << 32) | static_cast<quint64>(entry->second));
        ++entry->second;
      }
    }
    // The tables among them, in order: the pieces come in order too.
    for (; frame_ < frames_.size() && frames_[frame_]->firstPosition() <= last; ++frame_) {
      if (frames_[frame_]->firstPosition() < first) continue;
      h = mixed(h, keyOf(frames_[frame_]->frameFormat()));
      if (const auto* table = qobject_cast<const QTextTable*>(frames_[frame_])) {
        h = mixed(h, (static_cast<quint64>(table->rows()) << 32) | static_cast<quint64>(table->columns()));
        cells += table->rows() * table->columns();
      }
    }
    return h;
  }

 private:
  [[nodiscard]] quint64 key(int index) const {
    return index >= 0 && static_cast<size_t>(index) < keys_.size() ? keys_[static_cast<size_t>(index)] : 0;
  }

  std::vector<quint64> keys_;
  QList<QTextFrame*> frames_;
  // Moves only forward across calls, so sign() must get the ranges in document order: tables
  // before a range already signed are passed over.
  qsizetype frame_ = 0;
};

QTextDocumentFragment fragmentOf(const QTextDocument& document, int from, int to) {
  QTextCursor range(const_cast<QTextDocument*>(&document));
  range.setPosition(from);
  range.setPosition(to, QTextCursor::KeepAnchor);
  return QTextDocumentFragment(range);
}

void removeRange(QTextCursor& cursor, int from, int to) {
  if (to <= from) return;
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

}  // namespace

std::vector<OutsideMarkdownPiece> outsideMarkdownPiecesOf(const QTextDocument& document) {
  std::vector<int> cuts = cutsOf(document);
  // The end leaves out the document's final separator, which a cursor cannot select. For "ab" and
  // "cd" the count is 6, so the pieces are 0 to 2 and 2 to 5. An empty document gives one piece of
  // length 0, so the result is never empty.
  cuts.push_back(document.characterCount() - 1);
  Signer signer(document);
  std::vector<OutsideMarkdownPiece> out;
  out.reserve(cuts.size() - 1);
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const int from = cuts[i];
    const int to = cuts[i + 1];
    int runs = 0;
    int cells = 0;
    const quint64 signature = signer.sign(document, from == 0 ? 0 : from + 1, to, runs, cells);
    // A table of 2 by 3 cells with 20 characters in 6 runs costs 20 + 4 * 6 + 12 * 6 = 116.
    out.push_back({from, to, signature, to - from + kRunChars * runs + kCellChars * cells});
  }
  return out;
}

OutsideMarkdownAssembly::OutsideMarkdownAssembly() = default;
OutsideMarkdownAssembly::~OutsideMarkdownAssembly() = default;

// Leaves the shown document and its list of pieces as they stand. They still match halfway through
// an assembly, so a later start() can compare against them.
void OutsideMarkdownAssembly::cancel() {
  source_.reset();
  pieces_.clear();
  next_ = end_ = 0;
}

qsizetype OutsideMarkdownAssembly::start(QTextDocument& shown, std::vector<ShownPiece>& shownPieces,
                                         std::unique_ptr<QTextDocument> source, std::vector<OutsideMarkdownPiece> pieces) {
  cancel();
  shown_ = &shown;
  shownPieces_ = &shownPieces;
  source_ = std::move(source);
  pieces_ = std::move(pieces);
  const auto same = [this](size_t shownAt, size_t pieceAt) {
    const ShownPiece& s = (*shownPieces_)[shownAt];
    return s.signature == pieces_[pieceAt].signature && s.length == pieces_[pieceAt].length();
  };
  const size_t n = shownPieces.size();
  const size_t m = pieces_.size();
  size_t kept = 0;
  while (kept < n && kept < m && same(kept, kept)) ++kept;
  // The bounds keep a piece from counting at both ends. With A, A shown and a single A read, kept
  // is 1 and tail stays 0, so the second A is removed.
  size_t tail = 0;
  while (tail < n - kept && tail < m - kept && same(n - 1 - tail, m - 1 - tail)) ++tail;
  const auto lengthOf = [&shownPieces](size_t from, size_t to) {
    int length = 0;
    for (size_t i = from; i < to; ++i) length += shownPieces[i].length;
    return length;
  };
  QTextCursor edit(&shown);
  qsizetype added = 0;
  if (source_->isEmpty()) {
    shown.clear();
    shownPieces.assign(1, {pieces_[0].signature, 0});
  } else if (n == 0) {
    // An empty document takes the first piece's block formats as it is put in at its start.
    edit.insertFragment(fragmentOf(*source_, 0, pieces_[0].to));
    added = pieces_[0].cost;
    shownPieces.push_back({pieces_[0].signature, pieces_[0].length()});
    next_ = shownIndex_ = 1;
    end_ = m;
    at_ = pieces_[0].to;
  } else if (kept == 0) {
    // The first piece has no separator of its own: the pieces it replaces go, then its text, and it
    // goes into the first block, left empty before the separator of what follows.
    tail = std::min(tail, std::min(n, m) - 1);
    // The cap on tail makes this at least 1 and leaves the new first piece out of the tail. With
    // A, B, C shown and X, C read, A and B go, X is put in, and nothing is left for step().
    const size_t replaced = n - tail;
    // The later pieces go first, while offsets counted from the start still hold.
    removeRange(edit, shownPieces[0].length, lengthOf(0, replaced));
    removeRange(edit, 0, shownPieces[0].length);
    edit.setPosition(0);
    edit.insertFragment(fragmentOf(*source_, 0, pieces_[0].to));
    shownPieces.erase(shownPieces.begin(), shownPieces.begin() + static_cast<std::ptrdiff_t>(replaced));
    shownPieces.insert(shownPieces.begin(), {pieces_[0].signature, pieces_[0].length()});
    added = pieces_[0].cost;
    next_ = shownIndex_ = 1;
    end_ = m - tail;
    at_ = pieces_[0].to;
  } else {
    const size_t replaced = n - tail;
    // Worked out before the erase below, as lengthOf() reads the list. With A, B, C shown and A,
    // X, Y, C read, B goes and step() puts X and Y in at the end of A.
    at_ = lengthOf(0, kept);
    removeRange(edit, at_, at_ + lengthOf(kept, replaced));
    shownPieces.erase(shownPieces.begin() + static_cast<std::ptrdiff_t>(kept),
                      shownPieces.begin() + static_cast<std::ptrdiff_t>(replaced));
    next_ = shownIndex_ = kept;
    end_ = m - tail;
  }
  if (next_ >= end_) cancel();
  return added;
}

qsizetype OutsideMarkdownAssembly::step(qsizetype most) {
  if (!running()) return 0;
  size_t last = next_;
  // The first piece is taken whatever it costs, so each call makes progress. With costs 4, 5, 3
  // and a most of 10, two pieces go in and the answer is 9.
  qsizetype cost = pieces_[last].cost;
  while (last + 1 < end_ && cost + pieces_[last + 1].cost <= most) cost += pieces_[++last].cost;
  QTextCursor at(shown_);
  at.setPosition(at_);
  // One insertion covers all the chosen pieces, as each one starts where the one before it ends.
  at.insertFragment(fragmentOf(*source_, pieces_[next_].from, pieces_[last].to));
  at_ += pieces_[last].to - pieces_[next_].from;
  for (size_t i = next_; i <= last; ++i) {
    shownPieces_->insert(shownPieces_->begin() + static_cast<std::ptrdiff_t>(shownIndex_++),
                         {pieces_[i].signature, pieces_[i].length()});
  }
  next_ = last + 1;
  if (next_ >= end_) cancel();
  // At least 1, so that a step that did something is not taken for the 0 of an assembly that is
  // not running.
  return std::max<qsizetype>(cost, 1);
}

}  // namespace core::widgets
