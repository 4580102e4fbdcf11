#pragma once

// A read document handed to the document a browser shows a few pieces per loop turn. Qt lays out
// what a browser is given whole in steps that grow to 200,000 characters (a dense document held the
// Qt thread for 370 ms), but a change to a document it shows only where it changed; so the browser
// keeps one document and puts into it only the pieces of a new read that differ from what it
// shows, a bounded number of characters at a time. What did not change stays laid out, and with
// it the scroll position and the selection.

#include <QtGlobal>

#include <memory>
#include <vector>

class QTextDocument;

namespace core::widgets {

// Each run of one format counts as this many characters more: a piece goes into a shown document
// a run at a time, and 4,000 characters in as many runs took 19 to 44 ms to put in.
inline constexpr int kRunChars = 4;
// Each table cell counts as this many characters more: Qt lays a cell out as a frame of its own,
// and 10,000 cells of a character each took 120 ms.
inline constexpr int kCellChars = 12;

// A run of a read document that can be put into another on its own: the separator before it (none
// for the first piece), then everything up to the next separator outside a table. A list is cut
// between its items: a numbered item carries its number (outsideListNumber), since Qt counts a
// list's numbers within one list object, and joining an item to a list lays the whole list out
// again. The signature stands for what the piece shows (text, formats, numbers, tables): pieces
// with equal signatures show the same.
struct OutsideMarkdownPiece final {
  int from = 0;
  int to = 0;
  quint64 signature = 0;
  // Its characters, each run of one format counted kRunChars more and each table cell kCellChars:
  // what it costs to put in.
  int cost = 0;
  [[nodiscard]] int length() const { return to - from; }
};

// The pieces of document, in order, covering it whole. Linear in the document.
[[nodiscard]] std::vector<OutsideMarkdownPiece> outsideMarkdownPiecesOf(const QTextDocument& document);

// What a shown document holds, piece by piece.
struct ShownPiece final {
  quint64 signature = 0;
  int length = 0;
};

// Puts the pieces of a read document into a shown one. start() takes out at once what no longer
// shows (and puts in the first piece when the shown one starts differently); step() then puts in the
// missing pieces in order, in place, a bounded number of characters per call. The shown document
// and its pieces are the caller's; they must not change between the calls but through them.
class OutsideMarkdownAssembly final {
 public:
  OutsideMarkdownAssembly();
  ~OutsideMarkdownAssembly();
  OutsideMarkdownAssembly(const OutsideMarkdownAssembly&) = delete;
  OutsideMarkdownAssembly& operator=(const OutsideMarkdownAssembly&) = delete;

  // shown is empty (one empty block) when shownPieces is. Drops an assembly still running. Answers
  // the cost of what it put in (the first piece, when the shown document starts otherwise).
  qsizetype start(QTextDocument& shown, std::vector<ShownPiece>& shownPieces, std::unique_ptr<QTextDocument> source,
             std::vector<OutsideMarkdownPiece> pieces);
  // Puts in the next pieces, at least one and no more than most of cost past the first; answers
  // their cost (none once all are in).
  qsizetype step(qsizetype most);
  [[nodiscard]] bool running() const { return source_ != nullptr; }
  void cancel();

 private:
  QTextDocument* shown_ = nullptr;
  std::vector<ShownPiece>* shownPieces_ = nullptr;
  std::unique_ptr<QTextDocument> source_;
  std::vector<OutsideMarkdownPiece> pieces_;
  // The next piece of the source to put in, the one past the last, and where in the shown document
  // and among its pieces it goes.
  size_t next_ = 0;
  size_t end_ = 0;
  int at_ = 0;
  size_t shownIndex_ = 0;
};

}  // namespace core::widgets
